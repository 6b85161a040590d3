#include "host/data_collector.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct Log {
    std::vector<QString> lines;
};

class RecordingSink : public IReader_DataSink {
public:
    RecordingSink(Log* log, QString name)
        : m_log(log)
        , m_name(std::move(name))
    {}
    ~RecordingSink() override { m_log->lines.push_back(m_name + QStringLiteral(" deleted")); }
    void OnEvent(const QString& c, const QString& a, const QString& d) override
    {
        m_log->lines.push_back(m_name + u':' + c + u'/' + a + u'/' + d);
    }
    void OnEvent2(const QString& c, const QString&, const QString&) override
    {
        m_log->lines.push_back(m_name + QStringLiteral(" 2:") + c);
    }

private:
    Log* m_log;
    QString m_name;
};

TEST(DataCollectorTest, ReportsReachSinksInOrderAndSinksDieLastFirst)
{
    Log log;
    {
        CPE_DataCollectorImpl collector;
        collector.ReportEvent(
            QStringLiteral("SelectText"), QStringLiteral("Copy"), QStringLiteral("x"));
        EXPECT_EQ(collector.CountSinks(), 0);
        collector.AddSink(new RecordingSink(&log, QStringLiteral("a")));
        collector.AddSink(new RecordingSink(&log, QStringLiteral("b")));
        collector.ReportEvent(QStringLiteral("Note"), QStringLiteral("Edit"), QStringLiteral("hi"));
        collector.ReportEvent2(
            QStringLiteral("Note"), QStringLiteral("Edit"), QStringLiteral("hi"));
    }
    const std::vector<QString> expected = {
        QStringLiteral("a:Note/Edit/hi"),
        QStringLiteral("b:Note/Edit/hi"),
        QStringLiteral("a 2:Note"),
        QStringLiteral("b 2:Note"),
        QStringLiteral("b deleted"),
        QStringLiteral("a deleted"),
    };
    EXPECT_EQ(log.lines, expected);
}

}  // namespace
