// SPDX-License-Identifier: MIT

// What the docs cite is in the tree: every file and folder they name, every
// `Class::function`, the functions code-map.md and changing-a-rule.md put in a
// file, the test functions named beside a test program, and the lists the docs
// keep by hand (the fuzzer's regression cases and seeds), each held to the
// folder it lists, both ways. A name is looked for in the sources with their
// comments taken out, so a comment cannot keep a stale name alive. Each
// failure names the doc, its line and the name, and says what is wrong.

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QtTest>

namespace {

const QString kSourceDir = QStringLiteral(DOKK_SOURCE_DIR);

QString readText(const QString& relative)
{
    QFile file(kSourceDir + QLatin1Char('/') + relative);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

bool isCppFile(const QString& path)
{
    return path.endsWith(QLatin1String(".cpp")) || path.endsWith(QLatin1String(".h"));
}

bool isCodeFile(const QString& path)
{
    static const QStringList endings{QStringLiteral(".cpp"),  QStringLiteral(".h"),
                                     QStringLiteral(".ui"),   QStringLiteral(".cmake"),
                                     QStringLiteral(".sh"),   QStringLiteral(".in"),
                                     QStringLiteral(".supp"), QStringLiteral("CMakeLists.txt")};
    for (const QString& ending : endings)
        if (path.endsWith(ending))
            return true;
    return false;
}

// C++ without its comments; CMake and shell without their comment lines.
// A `//` inside a string loses the rest of its line, which costs at most a
// name the check then misses.
QString withoutComments(const QString& path, const QString& text)
{
    if (!isCppFile(path)) {
        static const QRegularExpression commentLine(QStringLiteral("^\\s*#.*$"),
                                                    QRegularExpression::MultilineOption);
        QString code = text;
        return code.remove(commentLine);
    }
    QString code;
    code.reserve(text.size());
    for (int i = 0; i < text.size(); ++i) {
        if (text.at(i) == QLatin1Char('"')) {
            const int end = text.indexOf(QLatin1Char('"'), i + 1);
            const int stop = end < 0 ? text.size() - 1 : end;
            code += text.mid(i, stop - i + 1);
            i = stop;
        } else if (text.midRef(i, 2) == QLatin1String("//")) {
            const int end = text.indexOf(QLatin1Char('\n'), i);
            i = (end < 0 ? text.size() : end) - 1;
        } else if (text.midRef(i, 2) == QLatin1String("/*")) {
            const int end = text.indexOf(QLatin1String("*/"), i + 2);
            i = (end < 0 ? text.size() : end + 2) - 1;
        } else {
            code += text.at(i);
        }
    }
    return code;
}

// The tree as committed work sees it: every file and folder but the version
// control's and the build folders at the top.
struct Tree
{
    QSet<QString> files;
    QSet<QString> folders;
    QSet<QString> fileNames;
    QSet<QString> topFolders;
    QHash<QString, QSet<QString>> wordsOf;  // a code file's identifiers
    QHash<QString, QStringList> declaredIn; // a class, struct or namespace: its files
    QSet<QString> qualifiedNames;           // every `A::b` the code writes
    QSet<QString> cmakeWords;               // targets and tests

    static const Tree& get()
    {
        static const Tree tree;
        return tree;
    }

    bool exists(const QString& path) const
    {
        QString clean = path;
        while (clean.endsWith(QLatin1Char('/')))
            clean.chop(1);
        if (path.endsWith(QLatin1Char('/')))
            return folders.contains(clean);
        return files.contains(clean) || folders.contains(clean);
    }

    bool globMatches(const QString& pattern) const
    {
        const QRegularExpression glob(QRegularExpression::wildcardToRegularExpression(pattern));
        for (const QString& file : files)
            if (glob.match(file).hasMatch())
                return true;
        return false;
    }

    // A word of one of these files, or of the header or source beside each.
    bool hasWord(const QStringList& paths, const QString& word) const
    {
        for (const QString& path : paths) {
            QStringList near{path};
            if (path.endsWith(QLatin1String(".cpp")))
                near << path.left(path.size() - 4) + QStringLiteral(".h");
            if (path.endsWith(QLatin1String(".h")))
                near << path.left(path.size() - 2) + QStringLiteral(".cpp");
            for (const QString& file : near) {
                const QSet<QString> words = wordsOf.value(file);
                if (word.endsWith(QLatin1Char('*'))) {
                    const QString prefix = word.left(word.size() - 1);
                    for (const QString& each : words)
                        if (each.startsWith(prefix))
                            return true;
                } else if (words.contains(word)) {
                    return true;
                }
            }
        }
        return false;
    }

    bool hasQualified(const QString& scope, const QString& name) const
    {
        return qualifiedNames.contains(scope + QStringLiteral("::") + name) ||
               hasWord(declaredIn.value(scope), name);
    }

    // tst_name's source, wherever the tests keep it.
    QString testSource(const QString& program) const
    {
        for (const QString& file : files)
            if (QFileInfo(file).fileName() == program + QStringLiteral(".cpp"))
                return file;
        return QString();
    }

private:
    Tree()
    {
        const QDir top(kSourceDir);
        QDirIterator it(kSourceDir, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden,
                        QDirIterator::Subdirectories);
        static const QRegularExpression word(QStringLiteral("[A-Za-z_][A-Za-z0-9_]*"));
        static const QRegularExpression qualified(QStringLiteral("\\b([A-Za-z_]\\w*)::(~?[A-Za-z_]\\w*)"));
        static const QRegularExpression declaration(
            QStringLiteral("\\b(?:class|struct|namespace|union)\\s+(?:[A-Z][A-Z0-9_]+\\s+)?([A-Za-z_]\\w*)"));
        static const QRegularExpression cmakeName(
            QStringLiteral("\\b(?:add_test\\(NAME|add_custom_target\\(|add_executable\\(|add_library\\(|"
                           "dokk_add_test\\(|dokk_add_exports_test\\()\\s*([A-Za-z_][\\w-]*)"));
        while (it.hasNext()) {
            const QString path = top.relativeFilePath(it.next());
            const QString first = path.section(QLatin1Char('/'), 0, 0);
            if (first.startsWith(QLatin1Char('.')) || first.startsWith(QLatin1String("build")))
                continue;
            if (it.fileInfo().isDir()) {
                folders.insert(path);
                if (!path.contains(QLatin1Char('/')))
                    topFolders.insert(path);
                continue;
            }
            files.insert(path);
            fileNames.insert(it.fileName());
            if (!isCodeFile(path))
                continue;
            const QString code = withoutComments(path, readText(path));
            QSet<QString>& words = wordsOf[path];
            for (auto m = word.globalMatch(code); m.hasNext();)
                words.insert(m.next().captured());
            for (auto m = qualified.globalMatch(code); m.hasNext();) {
                const auto match = m.next();
                qualifiedNames.insert(match.captured(1) + QStringLiteral("::") + match.captured(2));
            }
            for (auto m = declaration.globalMatch(code); m.hasNext();)
                declaredIn[m.next().captured(1)].append(path);
            if (!isCppFile(path))
                for (auto m = cmakeName.globalMatch(code); m.hasNext();)
                    cmakeWords.insert(m.next().captured(1));
        }
    }
};

struct Doc
{
    QString path;
    QStringList lines;
};

Doc readDoc(const QString& path)
{
    return {path, readText(path).split(QLatin1Char('\n'))};
}

// Every doc the checks hold: README.md, docs/*.md and the zip's INSTALL.txt.
QStringList docs()
{
    QStringList paths{QStringLiteral("README.md"), QStringLiteral("packaging/INSTALL.txt")};
    for (const QString& name : QDir(kSourceDir + QStringLiteral("/docs")).entryList({QStringLiteral("*.md")}))
        paths << QStringLiteral("docs/") + name;
    return paths;
}

void addDocRows()
{
    QTest::addColumn<QString>("doc");
    for (const QString& doc : docs())
        QTest::newRow(qPrintable(doc)) << doc;
}

bool isExternalScope(const QString& scope)
{
    static const QRegularExpression qtClass(QStringLiteral("^Q[A-Z]"));
    return scope == QLatin1String("Qt") || scope == QLatin1String("std") || qtClass.match(scope).hasMatch();
}

bool isIdentifier(const QString& text)
{
    static const QRegularExpression identifier(QStringLiteral("^~?[A-Za-z_]\\w*\\*?$"));
    return identifier.match(text).hasMatch();
}

// `name(...)` is named by `name`.
QString calledName(const QString& span)
{
    const int bracket = span.indexOf(QLatin1Char('('));
    return bracket > 0 && span.endsWith(QLatin1Char(')')) ? span.left(bracket) : span;
}

QStringList spansIn(const QString& text)
{
    static const QRegularExpression span(QStringLiteral("`([^`]+)`"));
    QStringList spans;
    for (auto m = span.globalMatch(text); m.hasNext();)
        spans << m.next().captured(1);
    return spans;
}

// The text inside the brackets that open at `open`, nested brackets kept.
QString bracketed(const QString& line, int open)
{
    int depth = 0;
    for (int i = open; i < line.size(); ++i) {
        if (line.at(i) == QLatin1Char('('))
            ++depth;
        else if (line.at(i) == QLatin1Char(')') && --depth == 0)
            return line.mid(open + 1, i - open - 1);
    }
    return line.mid(open + 1);
}

void fail(const QStringList& problems)
{
    if (!problems.isEmpty())
        QFAIL(qPrintable(QStringLiteral("\n") + problems.join(QLatin1Char('\n'))));
}

QString where(const Doc& doc, int line)
{
    return doc.path + QLatin1Char(':') + QString::number(line + 1) + QStringLiteral(": ");
}

} // namespace

class tst_docs : public QObject
{
    Q_OBJECT

private slots:
    void citedPathsExist_data() { addDocRows(); }
    void citedPathsExist();
    void citedFunctionsExist_data() { addDocRows(); }
    void citedFunctionsExist();
    void functionsAreInTheFilesNamedBesideThem_data() { addDocRows(); }
    void functionsAreInTheFilesNamedBesideThem();
    void codeMapFunctionsAreInTheirRowsFiles();
    void listsKeptByHandHoldTheirFolders_data();
    void listsKeptByHandHoldTheirFolders();
};

// A path starts at a folder of the tree's top (`taskbar/`, `docs/...`);
// a link's target may be relative to the doc; a bare file name in backticks
// (`counting.scn`) is some file's of the tree. What the build makes
// (`build/...`, `dokk.dll`) starts at no folder of the tree and is not held.
void tst_docs::citedPathsExist()
{
    QFETCH(QString, doc);
    const Tree& tree = Tree::get();
    const Doc text = readDoc(doc);
    QVERIFY2(!text.lines.isEmpty(), qPrintable(doc + QStringLiteral(" cannot be read")));
    const QString folders = QStringList(tree.topFolders.values()).join(QLatin1Char('|'));
    const QRegularExpression path(QStringLiteral("(?<![\\w./~-])((?:%1)/[\\w.*+/-]*)").arg(folders));
    static const QRegularExpression link(QStringLiteral("\\]\\(([^)\\s]+)\\)"));
    static const QRegularExpression fileName(
        QStringLiteral("^[\\w.-]+\\.(?:cpp|h|md|scn|cmake|sh|txt|ui|ts|png|patch|qrc|supp|in)$"));
    const QString docFolder = QFileInfo(doc).path();
    QStringList problems;
    for (int i = 0; i < text.lines.size(); ++i) {
        const QString& line = text.lines.at(i);
        for (auto m = path.globalMatch(line); m.hasNext();) {
            QString cited = m.next().captured(1);
            while (cited.endsWith(QLatin1Char('.')) || cited.endsWith(QLatin1Char('-')))
                cited.chop(1);
            // A word in capitals where the literal path is none stands for any
            // name: `translations/dokk_CODE.ts`, `tests/mutants/NN-NAME.patch`.
            static const QRegularExpression placeholder(QStringLiteral("(?<![A-Za-z])[A-Z]{2,}(?![a-z])"));
            const QString pattern = QString(cited).replace(placeholder, QStringLiteral("*"));
            const bool found =
                tree.exists(cited) || (pattern.contains(QLatin1Char('*')) && tree.globMatches(pattern));
            if (!found)
                problems << where(text, i) + QStringLiteral("'%1' is no file or folder of the tree "
                                                            "(renamed or removed? a file the build writes is "
                                                            "named by the file that writes it)")
                                                 .arg(cited);
        }
        for (auto m = link.globalMatch(line); m.hasNext();) {
            const QString target = m.next().captured(1).section(QLatin1Char('#'), 0, 0);
            if (target.isEmpty() || target.contains(QLatin1String("://")))
                continue;
            const QString relative = QDir::cleanPath(docFolder + QLatin1Char('/') + target);
            if (!tree.exists(relative) && !tree.exists(target))
                problems << where(text, i) +
                                QStringLiteral("the link to '%1' leads to no file of the tree").arg(target);
        }
        for (const QString& span : spansIn(line))
            if (fileName.match(span).hasMatch() && !tree.fileNames.contains(span))
                problems << where(text, i) +
                                QStringLiteral("'%1' is the name of no file of the tree").arg(span);
    }
    fail(problems);
}

// `Class::function` (a namespace's, a struct's) is written in the code, or
// its name is a word of a file that declares the class. Qt's and the
// standard library's are not the tree's to hold.
void tst_docs::citedFunctionsExist()
{
    QFETCH(QString, doc);
    const Tree& tree = Tree::get();
    const Doc text = readDoc(doc);
    static const QRegularExpression qualified(QStringLiteral("\\b([A-Za-z_]\\w*)::(~?[A-Za-z_]\\w*)"));
    static const QRegularExpression testProgram(QStringLiteral("\\btst_\\w+"));
    QStringList problems;
    for (int i = 0; i < text.lines.size(); ++i) {
        const QString& line = text.lines.at(i);
        for (const QString& span : spansIn(line))
            for (auto m = qualified.globalMatch(span); m.hasNext();) {
                const auto match = m.next();
                const QString scope = match.captured(1);
                const QString name = match.captured(2);
                if (!isExternalScope(scope) && !tree.hasQualified(scope, name))
                    problems << where(text, i) +
                                    QStringLiteral(
                                        "`%1::%2` is in no source file of the tree (no %1 declares %2)")
                                        .arg(scope, name);
            }
        for (auto m = testProgram.globalMatch(line); m.hasNext();) {
            const QString program = m.next().captured();
            if (tree.testSource(program).isEmpty() && !tree.cmakeWords.contains(program))
                problems << where(text, i) + QStringLiteral("%1 is no test program of the tree").arg(program);
        }
    }
    fail(problems);
}

// Beside a file, `host/rulesoracle.cpp` (`TabBooks`, `wantedBadges`), and
// beside a test program, tst_taskbar (`countedBadges`), the names in the
// brackets are words of that file (or of another file named in the same
// brackets), or of the test program's source.
void tst_docs::functionsAreInTheFilesNamedBesideThem()
{
    QFETCH(QString, doc);
    const Tree& tree = Tree::get();
    const Doc text = readDoc(doc);
    static const QRegularExpression besideFile(
        QStringLiteral("`([\\w./-]+\\.(?:cpp|h|ui|cmake|txt|sh))` \\("));
    static const QRegularExpression besideTest(QStringLiteral("\\b(tst_\\w+)(?: under Wine)? \\("));
    static const QRegularExpression pathSpan(QStringLiteral("^[\\w./-]+\\.(?:cpp|h|ui|cmake|txt|sh)$"));
    QStringList problems;
    for (int i = 0; i < text.lines.size(); ++i) {
        // A bracket may go on to the next lines of its paragraph.
        QString line = text.lines.at(i);
        for (int next = i + 1; next < text.lines.size() && !text.lines.at(next).trimmed().isEmpty() &&
                               !text.lines.at(next).trimmed().startsWith(QLatin1Char('-')) &&
                               !text.lines.at(next).startsWith(QLatin1Char('|'));
             ++next)
            line += QLatin1Char(' ') + text.lines.at(next).trimmed();
        const int ownEnd = text.lines.at(i).size();
        auto check = [&](const QRegularExpression& pattern, bool test) {
            for (auto m = pattern.globalMatch(line); m.hasNext();) {
                const auto match = m.next();
                if (match.capturedStart() >= ownEnd)
                    break;
                QStringList files;
                if (test) {
                    const QString source = tree.testSource(match.captured(1));
                    if (source.isEmpty())
                        continue; // named otherwise: citedFunctionsExist says so
                    files << source;
                } else {
                    files << match.captured(1);
                }
                const QStringList spans = spansIn(bracketed(line, match.capturedEnd() - 1));
                for (const QString& span : spans)
                    if (pathSpan.match(span).hasMatch())
                        files << span;
                for (const QString& span : spans) {
                    const QString name = calledName(span);
                    if (!isIdentifier(name) || tree.hasWord(files, name) || !tree.testSource(name).isEmpty())
                        continue;
                    problems << where(text, i) +
                                    QStringLiteral("`%1` is named beside %2, which has no such name")
                                        .arg(name, files.first());
                }
            }
        };
        check(besideFile, false);
        check(besideTest, true);
    }
    fail(problems);
}

// code-map.md's table of behaviours: each function is in the files of its row.
// A bare name after `Class::function` is that class's, until a `;` or a
// bracket; one after "test", "tests" or "target" is a CTest test's or a
// build target's.
void tst_docs::codeMapFunctionsAreInTheirRowsFiles()
{
    const Tree& tree = Tree::get();
    const Doc text = readDoc(QStringLiteral("docs/code-map.md"));
    static const QRegularExpression pathSpan(QStringLiteral("^[\\w./*-]+\\.[\\w*]+$|^[\\w.-]+/$"));
    static const QRegularExpression cmakeNamed(QStringLiteral("\\b(?:tests?|target) (?:`|$)"));
    QStringList problems;
    bool inTable = false;
    int rows = 0;
    for (int i = 0; i < text.lines.size(); ++i) {
        const QString& line = text.lines.at(i);
        if (line.startsWith(QLatin1String("| behaviour |"))) {
            inTable = true;
            continue;
        }
        if (!inTable || line.startsWith(QLatin1String("|---")))
            continue;
        if (!line.startsWith(QLatin1Char('|')))
            break;
        const QStringList cells = line.split(QLatin1Char('|'));
        if (cells.size() < 5) {
            problems << where(text, i) + QStringLiteral("a row of the table has no file and function cells");
            continue;
        }
        ++rows;
        QStringList files;
        for (const QString& span : spansIn(cells.at(2)))
            if (pathSpan.match(span).hasMatch())
                files << span;
        const QString functions = cells.at(3);
        QString scope;
        int depth = 0;
        int from = 0;
        static const QRegularExpression span(QStringLiteral("`([^`]+)`"));
        for (auto m = span.globalMatch(functions); m.hasNext();) {
            const auto match = m.next();
            const QString before = functions.mid(from, match.capturedStart() - from);
            from = match.capturedEnd();
            for (const QChar c : before) {
                if (c == QLatin1Char('('))
                    ++depth;
                else if (c == QLatin1Char(')'))
                    --depth;
                else if (c == QLatin1Char(';'))
                    scope.clear();
            }
            const QString cited = calledName(match.captured(1));
            const int colons = cited.indexOf(QLatin1String("::"));
            if (colons > 0) {
                // That it exists is citedFunctionsExist's; here, that its row names its file.
                if (depth == 0)
                    scope = cited.left(colons);
                const QString name = cited.mid(colons + 2);
                if (!tree.hasWord(files, name))
                    problems << where(text, i) + QStringLiteral("`%1` is in none of its row's files (%2)")
                                                     .arg(cited, files.join(QStringLiteral(", ")));
                continue;
            }
            if (cited.startsWith(QLatin1Char('~'))) {
                if (!tree.hasQualified(cited.mid(1), cited))
                    problems << where(text, i) +
                                    QStringLiteral("`%1` destroys no class of the tree").arg(cited);
                continue;
            }
            if (!isIdentifier(cited))
                continue;
            const QString leadIn = functions.left(match.capturedStart());
            if (cmakeNamed.match(leadIn.mid(leadIn.lastIndexOf(QLatin1Char(';')) + 1)).hasMatch()) {
                if (!tree.cmakeWords.contains(cited))
                    problems << where(text, i) +
                                    QStringLiteral("`%1` is no test or target of the build").arg(cited);
                continue;
            }
            if (!scope.isEmpty() && depth == 0) {
                if (!tree.hasQualified(scope, cited))
                    problems << where(text, i) +
                                    QStringLiteral("`%1` follows `%2::...`, and no %2 declares %1")
                                        .arg(cited, scope);
            } else if (!tree.hasWord(files, cited)) {
                problems << where(text, i) + QStringLiteral("`%1` is in none of its row's files (%2)")
                                                 .arg(cited, files.join(QStringLiteral(", ")));
            }
        }
    }
    QVERIFY2(rows > 0, "docs/code-map.md has no table of behaviours (a line starting \"| behaviour |\")");
    fail(problems);
}

void tst_docs::listsKeptByHandHoldTheirFolders_data()
{
    QTest::addColumn<QString>("doc");
    QTest::addColumn<QString>("folder");
    QTest::newRow("the fuzzer's regression cases")
        << QStringLiteral("docs/fuzzing.md") << QStringLiteral("tests/fuzz/regressions");
    QTest::newRow("the fuzzer's seeds")
        << QStringLiteral("docs/fuzzing.md") << QStringLiteral("tests/fuzz/corpus");
}

// The doc names every file of the folder (`name`, or `name.scn`), and each
// such name it gives (`a-name-of-words`, `name.scn`) is a file of this
// folder, or of another folder the doc lists or of examples/.
void tst_docs::listsKeptByHandHoldTheirFolders()
{
    QFETCH(QString, doc);
    QFETCH(QString, folder);
    const Tree& tree = Tree::get();
    const Doc text = readDoc(doc);
    QSet<QString> named;
    QHash<QString, int> lineOf;
    static const QRegularExpression listedName(
        QStringLiteral("^[a-z0-9]+(?:-[a-z0-9]+)*\\.scn$|^[a-z0-9]+(?:-[a-z0-9]+){2,}$"));
    for (int i = 0; i < text.lines.size(); ++i)
        for (const QString& span : spansIn(text.lines.at(i)))
            if (listedName.match(span).hasMatch()) {
                named.insert(span);
                lineOf.insert(span, i);
            }
    const QStringList listedFolders{QStringLiteral("tests/fuzz/regressions"),
                                    QStringLiteral("tests/fuzz/corpus"), QStringLiteral("examples")};
    QStringList problems;
    const QStringList inFolder = QDir(kSourceDir + QLatin1Char('/') + folder).entryList(QDir::Files);
    QVERIFY2(!inFolder.isEmpty(), qPrintable(folder + QStringLiteral(" holds no file")));
    for (const QString& file : inFolder) {
        QString bare = file;
        if (bare.endsWith(QLatin1String(".scn")))
            bare.chop(4);
        if (!named.contains(file) && !named.contains(bare))
            problems << QStringLiteral("%1 does not name %2/%3: the list is to be kept whole")
                            .arg(doc, folder, file);
    }
    for (const QString& name : named) {
        bool found = false;
        for (const QString& each : listedFolders)
            found = found || tree.files.contains(each + QLatin1Char('/') + name) ||
                    tree.files.contains(each + QLatin1Char('/') + name + QStringLiteral(".scn"));
        if (!found)
            problems << where(text, lineOf.value(name)) +
                            QStringLiteral("`%1` is in none of %2")
                                .arg(name, listedFolders.join(QStringLiteral(", ")));
    }
    fail(problems);
}

QTEST_GUILESS_MAIN(tst_docs)
#include "tst_docs.moc"
