#include "shell/command_line.h"

#include "host/preferences.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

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

BOOL CPE_CommandLine::TakeRawArgument(const QString& argument)
{
    if (!argument.startsWith(QLatin1String("arg=")) &&
        !argument.startsWith(QLatin1String("UmlimitedArgs=")))
        return 0;
    m_rawArgument = argument;
    return 1;
}

int CPE_CommandLine::Parse(int count, const QStringList& arguments)
{
    m_switches.clear();
    count = std::min(count, static_cast<int>(arguments.size()));
    QString current = kFileSwitch;
    for (int i = 1; i < count; ++i) {
        const QString& argument = arguments.at(i);
        if (TakeRawArgument(argument))
            continue;
        if (IsSwitchArgument(argument)) {
            current = argument;
            current.remove(argument.at(0));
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

void WipePasswordArguments(int argc, char** argv)
{
    if (!argv)
        return;
    for (int i = 1; i + 1 < argc; ++i) {
        if (!argv[i] || !argv[i + 1])
            continue;
        const QString argument = QString::fromLocal8Bit(argv[i]);
        if (!CPE_CommandLine::IsSwitchArgument(argument) || argument.mid(1) != QLatin1String("pwd"))
            continue;
        if (CPE_CommandLine::IsSwitchArgument(QString::fromLocal8Bit(argv[i + 1])))
            continue;
        // volatile: the stores are not dropped as dead.
        volatile char* value = argv[i + 1];
        for (; *value; ++value)
            *value = '\0';
        ++i;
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
    if (QFileInfo(path).isFile())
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
