// The usage-event hub. Reports go to the registered sinks; the program registers none, so
// nothing is stored, shown or sent.
#pragma once

#include <QString>

#include <vector>

class IReader_DataSink {
public:
    virtual ~IReader_DataSink() = default;
    virtual void OnEvent(const QString& category, const QString& action, const QString& detail) = 0;
    virtual void OnEvent2(
        const QString& category, const QString& action, const QString& detail) = 0;
};

class IReader_DataCollector {
public:
    virtual void ReportEvent(
        const QString& category, const QString& action, const QString& detail) = 0;
    virtual void ReportEvent2(
        const QString& category, const QString& action, const QString& detail) = 0;
    // Takes ownership of the sink.
    virtual void AddSink(IReader_DataSink* sink) = 0;
    virtual ~IReader_DataCollector() = default;
};

class CPE_DataCollectorImpl : public IReader_DataCollector {
public:
    CPE_DataCollectorImpl() = default;
    ~CPE_DataCollectorImpl() override;
    CPE_DataCollectorImpl(const CPE_DataCollectorImpl&) = delete;
    CPE_DataCollectorImpl& operator=(const CPE_DataCollectorImpl&) = delete;

    void ReportEvent(
        const QString& category, const QString& action, const QString& detail) override;
    void ReportEvent2(
        const QString& category, const QString& action, const QString& detail) override;
    void AddSink(IReader_DataSink* sink) override;
    int CountSinks() const { return static_cast<int>(m_sinks.size()); }

private:
    std::vector<IReader_DataSink*> m_sinks;
};

// The application's collector (the one CPE_AppImpl owns), or null before it exists.
IReader_DataCollector* GetDataCollector();
// CPE_AppImpl registers its collector when it is created and null when it goes.
void SetDataCollector(IReader_DataCollector* collector);
