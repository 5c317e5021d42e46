// SPDX-License-Identifier: MIT

// What Qt's plugin loader asks of the module beyond the plugin object, whose
// guarded instance function comes with its meta-object.

#include <QtGlobal>

#ifndef DOKK_BUILD_KEY
#error "the build must define DOKK_BUILD_KEY"
#endif

#if DOKK_DEBUG_BUILD
#define DOKK_DEBUG_TEXT "true"
#else
#define DOKK_DEBUG_TEXT "false"
#endif

extern "C" Q_DECL_EXPORT const char* qt_plugin_query_verification_data()
{
    return "pattern=QT_PLUGIN_VERIFICATION_DATA\n"
           "version=" QT_VERSION_STR "\n"
           "debug=" DOKK_DEBUG_TEXT "\n"
           "buildkey=" DOKK_BUILD_KEY;
}
