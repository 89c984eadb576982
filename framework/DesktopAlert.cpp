/*
 * Builds and shows desktop alert windows and keeps a list of the open ones. The constructor lays
 * out the caption, icon, text, link and close button and wires the close timer. Create fills in
 * the texts, sets the opacity, starts the slide up from the screen's bottom edge and starts the
 * optional auto-close timer. Each alert leaves the list when destroyed, which closing triggers.
 */
#include "framework/DesktopAlert.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPropertyAnimation>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "framework/VisualLook.h"

namespace {
QList<CDesktopAlertWnd*>& Alerts() {
  static QList<CDesktopAlertWnd*> list;
  return list;
}
}  // namespace

CDesktopAlertWnd::CDesktopAlertWnd(QWidget* owner, const Options& options)
    : QWidget(owner, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      m_options(options),
      m_caption(new QLabel(options.caption, this)),
      m_text(new QLabel(this)),
      m_link(new QLabel(this)),
      m_closeTimer(new QTimer(this)) {
  setObjectName(QStringLiteral("desktopAlert"));
  // Closing by the button or the timer deletes the window, so a raw pointer to it goes stale after
  // close; OpenAlerts gives the live ones.
  setAttribute(Qt::WA_DeleteOnClose);
  setAttribute(Qt::WA_ShowWithoutActivating);
  setWindowTitle(options.caption);
  Alerts().append(this);
  // The lambda captures the plain pointer because when destroyed is emitted the object is no
  // longer a CDesktopAlertWnd; the pointer is only compared by address.
  connect(this, &QObject::destroyed, [self = this] { Alerts().removeAll(self); });

  QFont f = m_caption->font();
  f.setBold(true);
  if (options.largeCaption) f.setPointSizeF(f.pointSizeF() * 1.3);
  m_caption->setFont(f);
  m_text->setWordWrap(true);
  m_link->setTextFormat(Qt::RichText);
  connect(m_link, &QLabel::linkActivated, this, [this] { emit linkActivated(); });

  auto* close = new QToolButton(this);
  close->setText(QStringLiteral("×"));
  close->setAutoRaise(true);
  connect(close, &QToolButton::clicked, this, &QWidget::close);

  auto* icon = new QLabel(this);
  icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(32, 32));

  auto* top = new QHBoxLayout;
  top->addWidget(m_caption, 1);
  top->addWidget(close);
  auto* body = new QHBoxLayout;
  body->addWidget(icon, 0, Qt::AlignTop);
  auto* texts = new QVBoxLayout;
  texts->addWidget(m_text);
  texts->addWidget(m_link);
  texts->addStretch(1);
  body->addLayout(texts, 1);
  auto* lay = new QVBoxLayout(this);
  lay->addLayout(top);
  lay->addLayout(body, 1);
  setFixedSize(320, 120);

  m_closeTimer->setSingleShot(true);
  connect(m_closeTimer, &QTimer::timeout, this, &QWidget::close);
}

void CDesktopAlertWnd::Create(const QString& text, const QString& linkText) {
  m_text->setText(text);
  m_linkText = linkText;
  // The link text is HTML-escaped before it is wrapped in an anchor, so markup characters in it
  // show literally; the link target is never read, and activation only emits linkActivated.
  m_link->setText(linkText.isEmpty() ? QString() : QStringLiteral("<a href=\"#\">%1</a>").arg(linkText.toHtmlEscaped()));
  m_link->setVisible(!linkText.isEmpty());
  // Opacity maps 0..255 to 0..1 after clamping, so 128 gives about 0.50.
  setWindowOpacity(std::clamp(m_options.transparency, 0, 255) / 255.0);

  // Default position: the bottom right corner of the owner's screen, slid
  // in from below.
  QScreen* screen = parentWidget() ? parentWidget()->screen() : QGuiApplication::primaryScreen();
  const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
  // With the fixed 320x120 size and an available area of 0,0..1919,1039, the alert ends at x 1591,
  // y 911 and starts at y 1039, on the bottom edge.
  const QPoint end(area.right() - width() - 8, area.bottom() - height() - 8);
  const QPoint start(end.x(), area.bottom());
  move(start);
  show();
  m_slide = new QPropertyAnimation(this, "pos", this);
  m_slide->setStartValue(start);
  m_slide->setEndValue(end);
  // The duration is ten times animationSpeed with a floor of 1, so the default 50 gives a 500 ms
  // slide.
  m_slide->setDuration(std::max(1, m_options.animationSpeed) * 10);
  m_slide->start();
  if (m_options.autoCloseMs > 0) m_closeTimer->start(m_options.autoCloseMs);
}

QString CDesktopAlertWnd::Text() const { return m_text->text(); }
QString CDesktopAlertWnd::LinkText() const { return m_linkText; }
QString CDesktopAlertWnd::Caption() const { return m_caption->text(); }
bool CDesktopAlertWnd::AutoCloseActive() const { return m_closeTimer->isActive(); }
bool CDesktopAlertWnd::IsSliding() const { return m_slide && m_slide->state() == QAbstractAnimation::Running; }

QList<CDesktopAlertWnd*> CDesktopAlertWnd::OpenAlerts() { return Alerts(); }

void CDesktopAlertWnd::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), PaneBackground());
  p.setPen(palette().color(QPalette::Mid));
  p.drawRect(rect().adjusted(0, 0, -1, -1));
}
