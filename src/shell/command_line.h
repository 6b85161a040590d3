// The program's command line: switches introduced by "-" or "/" with their values, plain
// arguments as values of the implicit switch "file", and the raw "arg=" / "UmlimitedArgs="
// argument kept whole. One object lives as long as the application; command lines from other
// processes are parsed into it again.
#pragma once

#include "host/host_types.h"

#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

class IReader_CommandLineMgr {
public:
    virtual ~IReader_CommandLineMgr() = default;

    virtual BOOL HasSwitch(const QString& name) const = 0;
    // The value, or the default when the switch or the value is missing.
    virtual QString& GetSwitchValue(
        QString& out, const QString& name, int index, const QString& def) const = 0;
    // The value; throws an int when the switch or the value is missing.
    virtual QString& GetSwitchValueAt(QString& out, const QString& name, int index) const = 0;
    // The number of values, -1 when the switch is absent.
    virtual int CountSwitchValues(const QString& name) const = 0;
};

class CPE_CommandLine : public IReader_CommandLineMgr {
public:
    CPE_CommandLine() = default;
    ~CPE_CommandLine() override = default;

    BOOL HasSwitch(const QString& name) const override;
    QString& GetSwitchValue(
        QString& out, const QString& name, int index, const QString& def) const override;
    QString& GetSwitchValueAt(QString& out, const QString& name, int index) const override;
    int CountSwitchValues(const QString& name) const override;

    // Parses arguments 1 to count-1 (argument 0, the program, is never looked at). The number
    // of switches, or -1 when an argument is only a switch character repeated ("--"); what was
    // parsed before it stays, and the arguments after a "--" are documents to open.
    int Parse(int count, const QStringList& arguments);
    int Parse(const QStringList& arguments)
    {
        return Parse(static_cast<int>(arguments.size()), arguments);
    }
    // At least two characters, "-" or "/" first, no digit second; an argument starting with
    // "/" that holds another "/" is an absolute path, not a switch.
    static BOOL IsSwitchArgument(const QString& argument);
    // A switch argument's name: the argument with every occurrence of its first character
    // removed ("--pwd", "/pwd" and "-p-wd" all name "pwd").
    static QString SwitchName(const QString& argument);
    // Keeps an argument beginning with "arg=" or "UmlimitedArgs=" as the raw argument.
    BOOL TakeRawArgument(const QString& argument);
    // The unregister flag and the switches (not the raw argument).
    void CopyFrom(const CPE_CommandLine& other);

    const QString& GetRawArgument() const { return m_rawArgument; }
    int GetUnregisterFlag() const { return m_unregister; }
    void SetUnregisterFlag(int flag) { m_unregister = flag; }
    // The switches in the order they were first given.
    QStringList SwitchNames() const;

private:
    const QStringList* find(const QString& name) const;
    QStringList* find(const QString& name);
    // Appends `files` to the documents to open.
    void takeFiles(const QStringList& files);

    int m_unregister = 0;
    std::vector<std::pair<QString, QStringList>> m_switches;
    QString m_rawArgument;
};

// Overwrites, in place, the value of every password switch in the process's own arguments (the
// memory /proc/<pid>/cmdline shows), as Parse would take it: every spelling whose name is "pwd"
// in any letter case ("-pwd", "--pwd", "/PWD"), and the text after "=" of "-pwd=..."; argv keeps
// its count. Call it first thing, once the arguments have been copied.
void WipePasswordArguments(int argc, char** argv);

// The open password for the next document that opens (the "pwd" switch and the modules' open
// calls set it; the document takes it and clears it).
QString& PendingOpenPassword();

// The file exists, or the path is a wildcard pattern that matches a file.
BOOL FileExists(const QString& path);

// The process command line runs the program embedded: its text from the first "/" on, blanks
// removed at both ends, is exactly "/Embedding".
BOOL IsEmbeddingCommandLine(const QString& commandLine);
