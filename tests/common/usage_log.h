// A data-collector sink that keeps the usage events it is handed.
#pragma once

#include "host/data_collector.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace qx::test {

// Each event as {category, action, detail}. The collector owns the sink; the log outlives it.
class UsageEventLog : public IReader_DataSink {
public:
    explicit UsageEventLog(std::vector<QStringList>* log)
        : m_log(log)
    {}
    void OnEvent(const QString& category, const QString& action, const QString& detail) override
    {
        m_log->push_back({category, action, detail});
    }
    void OnEvent2(const QString& category, const QString& action, const QString& detail) override
    {
        OnEvent(category, action, detail);
    }

private:
    std::vector<QStringList>* m_log;
};

}  // namespace qx::test
