#include "shell/command_line.h"

#include "host/preferences.h"
#include "platform/files/native_names.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cstring>

namespace {
const QString kFileSwitch = QStringLiteral("file");
}

BOOL CPE_CommandLine::HasSwitch(const QString& name) const
{
    return find(name) ? 1 : 0;
}

QString& CPE_CommandLine::GetSwitchValue(
    QString& out, const QString& name, int index, const QString& def) const
{
    try {
        GetSwitchValueAt(out, name, index);
    } catch (int) {
        out = def;
    }
    return out;
}

QString& CPE_CommandLine::GetSwitchValueAt(QString& out, const QString& name, int index) const
{
    const QStringList* values = find(name);
    if (!values || index < 0 || index >= values->size())
        throw 0;
    out = values->at(index);
    return out;
}

int CPE_CommandLine::CountSwitchValues(const QString& name) const
{
    const QStringList* values = find(name);
    return values ? static_cast<int>(values->size()) : -1;
}

BOOL CPE_CommandLine::IsSwitchArgument(const QString& argument)
{
    if (argument.size() < 2)
        return 0;
    const QChar first = argument.at(0);
    if (first != u'-' && first != u'/')
        return 0;
    const QChar second = argument.at(1);
    if (second >= u'0' && second <= u'9')
        return 0;
    // An absolute path ("/home/a.pdf") is no switch: a switch has no second "/".
    if (first == u'/' && argument.indexOf(u'/', 1) > 0)
        return 0;
    return 1;
}

QString CPE_CommandLine::SwitchName(const QString& argument)
{
    QString name = argument;
    if (!name.isEmpty())
        name.remove(argument.at(0));
    return name;
}

BOOL CPE_CommandLine::TakeRawArgument(const QString& argument)
{
    if (!argument.startsWith(QLatin1String("arg=")) &&
        !argument.startsWith(QLatin1String("UmlimitedArgs=")))
        return 0;
    m_rawArgument = argument;
    return 1;
}

void CPE_CommandLine::takeFiles(const QStringList& files)
{
    for (const QString& file : files) {
        if (file.isEmpty())
            continue;
        if (QStringList* values = find(kFileSwitch))
            values->append(file);
        else
            m_switches.emplace_back(kFileSwitch, QStringList {file});
    }
}

int CPE_CommandLine::Parse(int count, const QStringList& arguments)
{
    m_switches.clear();
    count = std::min(count, static_cast<int>(arguments.size()));
    QString current = kFileSwitch;
    for (int i = 1; i < count; ++i) {
        const QString& argument = arguments.at(i);
        if (argument == QLatin1String("--")) {
            // The end of the switches: every argument after it is a document, whatever it
            // begins with.
            takeFiles(arguments.mid(i + 1, count - i - 1));
            return -1;
        }
        if (TakeRawArgument(argument))
            continue;
        if (IsSwitchArgument(argument)) {
            current = SwitchName(argument);
            if (current.isEmpty())
                return -1;
            QString value;
            if (i + 1 < count && !IsSwitchArgument(arguments.at(i + 1)))
                value = arguments.at(++i);
            if (!find(current))
                m_switches.emplace_back(
                    current, value.isEmpty() ? QStringList() : QStringList {value});
            // The password takes one value: the documents after it are documents to open.
            if (current == QLatin1String("pwd") && !value.isEmpty())
                current = kFileSwitch;
            continue;
        }
        if (current == QLatin1String("A") && !argument.contains(u'='))
            current = kFileSwitch;
        if (QStringList* values = find(current))
            values->append(argument);
        else if (current == kFileSwitch)
            m_switches.emplace_back(
                current, argument.isEmpty() ? QStringList() : QStringList {argument});
    }
    return static_cast<int>(m_switches.size());
}

namespace {

// volatile: the stores are not dropped as dead.
void wipe(char* text)
{
    for (volatile char* at = text; *at; ++at)
        *at = '\0';
}

}  // namespace

void WipePasswordArguments(int argc, char** argv)
{
    if (!argv)
        return;
    for (int i = 1; i < argc; ++i) {
        if (!argv[i])
            continue;
        if (std::strcmp(argv[i], "--") == 0)
            break;  // documents only from here
        const QString argument = QString::fromLocal8Bit(argv[i]);
        if (!CPE_CommandLine::IsSwitchArgument(argument))
            continue;
        const QString name = CPE_CommandLine::SwitchName(argument);
        // "-pwd=secret" is no password switch, but its value is a password all the same.
        if (name.startsWith(QLatin1String("pwd="), Qt::CaseInsensitive)) {
            if (char* equals = std::strchr(argv[i], '='))
                wipe(equals + 1);
            continue;
        }
        if (name.compare(QLatin1String("pwd"), Qt::CaseInsensitive) != 0 || i + 1 >= argc ||
            !argv[i + 1])
            continue;
        // The value Parse takes: the next argument unless it is a switch.
        if (CPE_CommandLine::IsSwitchArgument(QString::fromLocal8Bit(argv[i + 1])))
            continue;
        wipe(argv[++i]);
    }
}

void CPE_CommandLine::CopyFrom(const CPE_CommandLine& other)
{
    m_unregister = other.m_unregister;
    m_switches = other.m_switches;
}

QStringList CPE_CommandLine::SwitchNames() const
{
    QStringList names;
    for (const auto& entry : m_switches)
        names.append(entry.first);
    return names;
}

const QStringList* CPE_CommandLine::find(const QString& name) const
{
    for (const auto& entry : m_switches)
        if (entry.first == name)
            return &entry.second;
    return nullptr;
}

QStringList* CPE_CommandLine::find(const QString& name)
{
    return const_cast<QStringList*>(std::as_const(*this).find(name));
}

QString& PendingOpenPassword()
{
    return thePreferences().sessionState.openPassword;
}

BOOL FileExists(const QString& path)
{
    if (path.isEmpty())
        return 0;
    if (qx::platform::isRegularFilePath(path))
        return 1;
    if (!path.contains(u'*') && !path.contains(u'?'))
        return 0;
    const QFileInfo info(path);
    return QDir(info.path()).entryList(QStringList {info.fileName()}, QDir::Files).isEmpty() ? 0
                                                                                             : 1;
}

BOOL IsEmbeddingCommandLine(const QString& commandLine)
{
    const qsizetype slash = commandLine.indexOf(u'/');
    if (slash < 0)
        return 0;
    return commandLine.mid(slash).trimmed() == QLatin1String("/Embedding") ? 1 : 0;
}
