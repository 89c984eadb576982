#pragma once
// The desktop alert: a small frameless window that slides in at the bottom
// right of the owner's screen, shows a caption, an icon, a text and an
// optional link text, and closes itself after a while (or on its close
// button). It deletes itself when closed.

#include <QPointer>
#include <QWidget>

class QLabel;
class QPropertyAnimation;
class QTimer;

class CDesktopAlertWnd : public QWidget {
  Q_OBJECT
 public:
  struct Options {
    int animationSpeed = 50;   // milliseconds per slide step (ten steps)
    int transparency = 255;    // 0 transparent .. 255 opaque
    int autoCloseMs = 0;       // 0 = stays until closed
    bool largeCaption = true;
    QString caption;
  };

  CDesktopAlertWnd(QWidget* owner, const Options& options);

  // Shows the alert with the text and the link text (which may be empty).
  void Create(const QString& text, const QString& linkText);

  QString Text() const;
  QString LinkText() const;
  QString Caption() const;
  bool AutoCloseActive() const;
  int AutoCloseMs() const { return m_options.autoCloseMs; }
  int Transparency() const { return m_options.transparency; }
  bool IsSliding() const;

  // Every alert that is open.
  static QList<CDesktopAlertWnd*> OpenAlerts();

 signals:
  void linkActivated();

 protected:
  void paintEvent(QPaintEvent* e) override;

 private:
  Options m_options;
  QLabel* m_caption;
  QLabel* m_text;
  QLabel* m_link;
  QTimer* m_closeTimer;
  QPropertyAnimation* m_slide = nullptr;
  QString m_linkText;
};
