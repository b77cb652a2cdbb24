#pragma once
// TfrmModelo: the newer base form, a main panel over a button bar.
#include "core/uPadrao.h"

#include <QDialog>
#include <QPushButton>

class QHBoxLayout;

namespace core {

class TfrmModelo : public QDialog {
    Q_OBJECT
public:
    explicit TfrmModelo(QWidget *owner = nullptr);
    ~TfrmModelo() override;

    QWidget *pnPrincipal = nullptr;
    QWidget *pnBotoes = nullptr;

    // A button added to the bar (left to right), with its object name.
    QPushButton *novoBotao(const char *nome, const QString &texto);
    // The form's key handling (Enter as Tab is off until a descendant turns it on).
    TeclasFormulario *teclas() const { return m_teclas; }

private:
    TeclasFormulario *m_teclas;
    QHBoxLayout *m_barra;
};

} // namespace core
