#pragma once
// The base of the sale pickers: a model form with a description panel over one read-only grid, and the
// buttons "Cancelar" and "Confirmar" (or the picker's own caption). Enter in the grid confirms, Enter elsewhere moves on, Esc cancels,
// a double click confirms. The mark (Tag) is 1 when confirmed, 0 when left.
#include "core/Database.h"
#include "core/ResultModel.h"
#include "core/uModelo.h"

#include <QPair>
#include <QVector>

class QLabel;
class QKeyEvent;
class QTableView;

namespace counter {

class TfrmSelecaoGrade : public core::TfrmModelo {
    Q_OBJECT
public:
    int Tag = 0;

    QLabel *lbDescricao = nullptr; // the top panel (the product's description)
    QTableView *cxGrid = nullptr;
    QPushButton *btCancelar = nullptr, *btConfirmar = nullptr;

    // The grid's current row (-1 when the list is empty).
    int linhaAtual() const;
    void posiciona(int linha);

    virtual void btConfirmarClick() = 0;
    void btCancelarClick();

protected:
    TfrmSelecaoGrade(QWidget *owner, const QString &titulo, bool comDescricao,
                     const QString &textoConfirmar = QStringLiteral("Confirmar"));
    // Opens the list with its shown columns (name, caption) in order; the others are hidden. A "desc" column
    // of the first row goes in the description panel.
    void abreLista(core::ResultModel *lista, const QString &sql, const core::Params &params,
                   const QVector<QPair<QString, QString>> &colunas);
    // A refusal at creation: with an empty list, the message and core::Abort.
    void recusaListaVazia(const QString &mensagem) const;
    // Runs once, when first shown, after the grid took the focus.
    virtual void aoMostrar() {}
    void showEvent(QShowEvent *ev) override;
    void confirma(); // mark 1 and close

private:
    bool FormKeyDown(QWidget *alvo, QKeyEvent *ev);
    core::ResultModel *m_lista = nullptr;
    bool m_mostrado = false;
};

} // namespace counter
