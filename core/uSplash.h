#pragma once
// The splash shown while the program starts: picture, version, status square, caption and progress bar.
// It closes itself after 22 ticks of 200 ms.
#include <QDialog>

class QLabel;
class QProgressBar;
class QTimer;

namespace core {

class Tfrmsplash : public QDialog {
    Q_OBJECT
public:
    explicit Tfrmsplash(QWidget *owner = nullptr);

    QLabel *imgFundo = nullptr;
    QLabel *shpStatus = nullptr;   // the small square: red while loading, green when done
    QLabel *lblVersao = nullptr;
    QLabel *lblCarregando = nullptr;
    QProgressBar *pbProgresso = nullptr;
    QTimer *Timer1 = nullptr;

    int contador() const { return m_contador; }
    bool concluido() const; // the square is green
    // One tick of the timer.
    void Timer1Timer();

protected:
    void showEvent(QShowEvent *ev) override;

private:
    int m_contador = 0;
    bool m_cinza = true;
};

} // namespace core
