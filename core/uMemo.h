#pragma once
// TfrmMemo: the justification text dialog.
#include "core/uModelo.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;

namespace core {

class TfrmMemo : public TfrmModelo {
    Q_OBJECT
public:
    TfrmMemo(const QString &Nome_Janela, const QString &Titulo, const QString &Corpo_Titulo, QWidget *owner = nullptr);

    QLabel *lbTitulo = nullptr;
    QLineEdit *edTitulo = nullptr;
    QLabel *lbObs = nullptr;
    QPlainTextEdit *Memo1 = nullptr;
    QLabel *lbNumCaracteres = nullptr;
    QPushButton *btCancela = nullptr, *btConfirma = nullptr;

    void btConfirmaClick();
    void btCancelaClick();
    void Memo1Change();
};

// Shows the justification dialog with the text pre-filled; the confirmed text, or empty when cancelled.
QString Chama_Justificativa(const QString &Nome_Janela, const QString &Titulo, const QString &Corpo_Titulo,
                            const QString &texto);

} // namespace core
