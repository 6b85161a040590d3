/*
 * Passes each report synchronously to the sinks in the order they were added, and holds one shared
 * pointer to the current collector.
 */
#include "host/data_collector.h"

namespace {
IReader_DataCollector* s_collector = nullptr;
}

CPE_DataCollectorImpl::~CPE_DataCollectorImpl()
{
    while (!m_sinks.empty()) {
        delete m_sinks.back();
        m_sinks.pop_back();
    }
}

void CPE_DataCollectorImpl::ReportEvent(
    const QString& category, const QString& action, const QString& detail)
{
    for (IReader_DataSink* sink : m_sinks)
        sink->OnEvent(category, action, detail);
}

void CPE_DataCollectorImpl::ReportEvent2(
    const QString& category, const QString& action, const QString& detail)
{
    for (IReader_DataSink* sink : m_sinks)
        sink->OnEvent2(category, action, detail);
}

void CPE_DataCollectorImpl::AddSink(IReader_DataSink* sink)
{
    // Null is dropped here because the report loops call through every entry unchecked.
    if (sink)
        m_sinks.push_back(sink);
}

IReader_DataCollector* GetDataCollector()
{
    return s_collector;
}

void SetDataCollector(IReader_DataCollector* collector)
{
    // Borrowed pointer: replacing it deletes nothing, and null makes GetDataCollector return null.
    s_collector = collector;
}
