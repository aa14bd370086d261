/*
 * Shows tabbed pages: a stacked widget holds each page at one fixed rectangle, and a tab bar below
 * it picks the page in front. The tab bar's currentChanged drives the stack, and fromCode_ keeps
 * Change quiet while code adds or selects pages.
 */
#include "app/tpagecontrol.h"

#include <QPainter>
#include <QStackedWidget>
#include <QStyleOptionFrame>
#include <QTabBar>

namespace {
constexpr int kPageLeft = 4, kPageTop = 4, kPageWidth = 490, kPageHeight = 317;
}

TPageControl::TPageControl(QWidget* parent)
    : QWidget(parent), stack_(new QStackedWidget(this)), tabs_(new QTabBar(this)) {
    tabs_->setShape(QTabBar::RoundedSouth);
    tabs_->setDrawBase(false);
    tabs_->setExpanding(false);
    tabs_->setUsesScrollButtons(false);
    stack_->setGeometry(kPageLeft, kPageTop, kPageWidth, kPageHeight);
    // Adding the first tab makes it current and fires this signal, which is why addPage sets
    // fromCode_ around addTab.
    connect(tabs_, &QTabBar::currentChanged, this, [this](int index) {
        stack_->setCurrentIndex(index);
        if (!fromCode_) emit Change();
    });
    setFocusProxy(tabs_);
}

void TPageControl::addPage(QWidget* page, const QString& caption) {
    page->setParent(stack_);
    page->setGeometry(0, 0, kPageWidth, kPageHeight);
    stack_->addWidget(page);
    fromCode_ = true;
    tabs_->addTab(caption);
    fromCode_ = false;
}

int TPageControl::pageCount() const {
    return stack_->count();
}

QWidget* TPageControl::page(int index) const {
    return stack_->widget(index);
}

int TPageControl::activePageIndex() const {
    return tabs_->currentIndex();
}

void TPageControl::setActivePageIndex(int index) {
    fromCode_ = true;
    tabs_->setCurrentIndex(index);
    // The stack is also set directly, so it follows even when the tab bar raises no signal.
    stack_->setCurrentIndex(index);
    fromCode_ = false;
}

void TPageControl::resizeEvent(QResizeEvent*) {
    // The tabs fill the strip below the page area: 4 + 317 puts their top at y 321.
    const int top = kPageTop + kPageHeight;
    tabs_->setGeometry(2, top, width() - 4, height() - top);
}

void TPageControl::paintEvent(QPaintEvent*) {
    QPainter p(this);
    QStyleOptionFrame opt;
    opt.initFrom(this);
    // The raised frame reaches 2 pixels below the page area, to y 323, leaving most of the tab
    // strip outside it.
    opt.rect = QRect(0, 0, width(), kPageTop + kPageHeight + 2);
    opt.lineWidth = 2;
    opt.frameShape = QFrame::Panel;
    opt.state |= QStyle::State_Raised;
    style()->drawPrimitive(QStyle::PE_Frame, &opt, &p, this);
}
