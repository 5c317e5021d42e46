// The smallest Qt plugin there is: what loading any module costs, to set
// dokk's load and attach against.

#include <QObject>
#include <QtPlugin>

class TrivialPlugin : public QObject
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "org.dokk.bench.trivial")
};

#include "trivialplugin.moc"
