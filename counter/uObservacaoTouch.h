#pragma once
// TfrmObservacaoTouch: types the observation of the next item on a letter keyboard. The memo keeps
// capitals whatever keyboard typed. The caller reads edObservacaoItem's text when Tag is 1.
#include <QDialog>

class QPlainTextEdit;
class QPushButton;

namespace core {
class TecladoLetras;
}

namespace counter {

class TfrmObservacaoTouch : public QDialog {
    Q_OBJECT
public:
    TfrmObservacaoTouch(QWidget *owner, const QString &observacao);

    int Tag = 0;
    QPlainTextEdit *edObservacaoItem = nullptr;
    core::TecladoLetras *teclado = nullptr;
    QPushButton *btConfirmar = nullptr, *btCancelar = nullptr;

    QString observacao() const;

protected:
    void showEvent(QShowEvent *ev) override;

private:
    void maiusculas();
    bool m_ajustando = false;
};

} // namespace counter
