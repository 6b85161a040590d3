#include "shell/drop_target.h"

#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

using namespace qx::shell;
using qx::platform::fromWParam;
using qx::platform::LParam;
using qx::platform::LResult;
using qx::platform::MessageId;
using qx::platform::MessageWindowOf;
using qx::platform::WParam;

struct Seen {
    MessageId msg;
    CFX_OleDropInfo info;  // copied while the message is handled
    bool hadRecord;
};

class Frame : public MessageWindowOf<QWidget> {
public:
    LResult onMessage(MessageId msg, WParam w, LParam) override
    {
        const auto* info = fromWParam<CFX_OleDropInfo>(w);
        seen.push_back({msg, info ? *info : CFX_OleDropInfo {}, info != nullptr});
        auto it = answers.find(msg);
        return it == answers.end() ? 0 : it->second;
    }
    std::vector<Seen> seen;
    std::map<MessageId, LResult> answers;

protected:
    void dragEnterEvent(QDragEnterEvent* e) override
    {
        ownHandlers++;
        e->acceptProposedAction();
    }

public:
    int ownHandlers = 0;
};

class DropTargetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        mime_.setText("dropped");
        ASSERT_TRUE(target_.Register(&frame_));
    }
    // Moves, drops and leaves reach the window that took the drag enter.
    void beginDrag()
    {
        frame_.answers[WM_FX_DRAGENTER] = DROPEFFECT_COPY;
        QDragEnterEvent enter(
            QPoint(1, 1), Qt::CopyAction | Qt::MoveAction, &mime_, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&frame_, &enter);
        ASSERT_TRUE(enter.isAccepted());
        frame_.seen.clear();
    }

    Frame frame_;
    QMimeData mime_;
    CFX_OleDropTargetEx target_;
};

TEST_F(DropTargetTest, DragEnterAndOverCarryKeyStateAndPoint)
{
    EXPECT_TRUE(frame_.acceptDrops());
    frame_.answers[WM_FX_DRAGENTER] = DROPEFFECT_COPY;
    frame_.answers[WM_FX_DRAGOVER] = DROPEFFECT_NONE;
    QDragEnterEvent enter(QPoint(12, 34), Qt::CopyAction | Qt::MoveAction, &mime_, Qt::LeftButton,
        Qt::ControlModifier);
    QCoreApplication::sendEvent(&frame_, &enter);
    EXPECT_TRUE(enter.isAccepted());
    EXPECT_EQ(enter.dropAction(), Qt::CopyAction);

    QDragMoveEvent over(
        QPoint(5, 6), Qt::CopyAction, &mime_, Qt::RightButton, Qt::ShiftModifier | Qt::AltModifier);
    QCoreApplication::sendEvent(&frame_, &over);
    EXPECT_FALSE(over.isAccepted());

    ASSERT_EQ(frame_.seen.size(), 2u);
    EXPECT_EQ(frame_.seen[0].msg, WM_FX_DRAGENTER);
    EXPECT_EQ(frame_.seen[0].info.dataObject, &mime_);
    EXPECT_EQ(frame_.seen[0].info.keyState, MK_LBUTTON | MK_CONTROL);
    EXPECT_EQ(frame_.seen[0].info.x, 12);
    EXPECT_EQ(frame_.seen[0].info.y, 34);
    EXPECT_EQ(frame_.seen[0].info.dropEffect, 0);
    EXPECT_EQ(frame_.seen[1].msg, WM_FX_DRAGOVER);
    EXPECT_EQ(frame_.seen[1].info.keyState, MK_RBUTTON | MK_SHIFT | MK_ALT);
    EXPECT_EQ(frame_.seen[1].info.x, 5);
    EXPECT_EQ(frame_.ownHandlers, 0);
}

TEST_F(DropTargetTest, ExtendedDropAnswersWithoutPlainDrop)
{
    beginDrag();
    frame_.answers[WM_FX_DROPEX] = DROPEFFECT_MOVE;
    QDropEvent drop(
        QPointF(7, 8), Qt::CopyAction | Qt::MoveAction, &mime_, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&frame_, &drop);
    ASSERT_EQ(frame_.seen.size(), 1u);
    const CFX_OleDropInfo& info = frame_.seen[0].info;
    EXPECT_EQ(info.dropEffect, DROPEFFECT_COPY);  // the proposed action
    EXPECT_EQ(info.dropEffectList, DROPEFFECT_COPY | DROPEFFECT_MOVE);
    EXPECT_EQ(info.keyState, 0u);
    EXPECT_EQ(info.x, 7);
    EXPECT_TRUE(drop.isAccepted());
    EXPECT_EQ(drop.dropAction(), Qt::MoveAction);
}

TEST_F(DropTargetTest, MinusOneFromExtendedDropFallsBackToPlainDrop)
{
    for (LResult dropped : {1, 0}) {
        SCOPED_TRACE(dropped);
        beginDrag();
        frame_.answers[WM_FX_DROPEX] = -1;
        frame_.answers[WM_FX_DROP] = dropped;
        QDropEvent drop(QPointF(3, 4), Qt::CopyAction, &mime_, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&frame_, &drop);
        ASSERT_EQ(frame_.seen.size(), 2u);
        EXPECT_EQ(frame_.seen[0].msg, WM_FX_DROPEX);
        EXPECT_EQ(frame_.seen[1].msg, WM_FX_DROP);
        EXPECT_EQ(frame_.seen[1].info.dropEffect, DROPEFFECT_COPY);
        EXPECT_EQ(frame_.seen[1].info.dropEffectList, 0);
        EXPECT_EQ(frame_.seen[1].info.x, 3);
        EXPECT_EQ(drop.isAccepted(), dropped != 0);
    }
}

TEST_F(DropTargetTest, DragLeaveSendsNoRecord)
{
    beginDrag();
    QDragLeaveEvent leave;
    QCoreApplication::sendEvent(&frame_, &leave);
    ASSERT_EQ(frame_.seen.size(), 1u);
    EXPECT_EQ(frame_.seen[0].msg, WM_FX_DRAGLEAVE);
    EXPECT_FALSE(frame_.seen[0].hadRecord);
}

TEST_F(DropTargetTest, ViewWindowKeepsItsOwnDragHandlers)
{
    target_.setViewTest([](const QWidget*) { return true; });
    QDragEnterEvent enter(QPoint(1, 1), Qt::CopyAction, &mime_, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&frame_, &enter);
    EXPECT_TRUE(frame_.seen.empty());
    EXPECT_EQ(frame_.ownHandlers, 1);
}

TEST_F(DropTargetTest, RevokedOrRepeatedRegistration)
{
    EXPECT_FALSE(target_.Register(&frame_));
    beginDrag();
    target_.Revoke();
    QDragLeaveEvent leave;
    QCoreApplication::sendEvent(&frame_, &leave);
    EXPECT_TRUE(frame_.seen.empty());
}

}  // namespace
