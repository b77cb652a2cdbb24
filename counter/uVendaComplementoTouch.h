#pragma once
// TfrmVendaComplementoTouch: the optionals (complements) of the next item, chosen on a touch grid among the
// product's active optionals. The caller passes the optionals already chosen, sets iProduto, shows it and,
// when Tag is 1, replaces its list with cdsOpcionaisSelecionados.
#include "core/Currency.h"

#include <QDialog>
#include <QVector>

#include <functional>

class QBoxLayout;
class QLabel;
class QPushButton;
class QTableWidget;

namespace core {
class GradePaineis;
}

namespace counter {

struct OpcionalSelecionado {
    int id_opcional = 0;
    QString descricao;
    core::Currency valor;
    int tipo = 0;
};

// The kinds of optional and their button captions ("Massas" 1 ... "Coberturas" 5, "Geral" 0).
const QVector<QPair<QString, int>> &tiposOpcional();
// The six kind buttons in a row added to the layout; a touch calls filtra with the kind.
QVector<QPushButton *> criaBotoesTipo(QWidget *pai, QBoxLayout *onde, bool visiveis, const std::function<void(int)> &filtra);

class TfrmVendaComplementoTouch : public QDialog {
    Q_OBJECT
public:
    TfrmVendaComplementoTouch(QWidget *owner, const QVector<OpcionalSelecionado> &selecionados);

    int Tag = 0;
    int iProduto = 0;
    QVector<OpcionalSelecionado> cdsOpcionaisSelecionados; // ordered by kind and description
    core::Currency total_opcionais() const;

    core::GradePaineis *grdOpcionais = nullptr;
    QVector<QPushButton *> btTipos; // in the order of tiposOpcional()
    QPushButton *btAnterior = nullptr, *btProximo = nullptr;
    QLabel *lbOpcional = nullptr, *lbTotal = nullptr;
    QPushButton *btAdicionar = nullptr;
    QTableWidget *grdSelecionados = nullptr;
    QPushButton *btConfirmar = nullptr, *btCancelar = nullptr;

    // The product's optionals shown now (after the kind filter).
    const QVector<OpcionalSelecionado> &qrOpcional() const { return m_filtrados; }
    void filtraTipo(int tipo); // -1: no filter
    void btAdicionarClick();
    void removeSelecionado(int linha);

protected:
    void showEvent(QShowEvent *ev) override;

private:
    void carrega();
    void mostraSelecionados();
    QVector<OpcionalSelecionado> m_todos, m_filtrados;
    int m_atual = -1; // index in m_filtrados
    bool m_carregado = false;
};

} // namespace counter
