/*
 * Shows one row per record of the aliquotas table in an editable grid and writes the whole grid
 * back on save. The list of destination states drives everything: grid headers, selected columns,
 * update assignments and parameter names are all built from it in the same order. Loading happens
 * once, on first show, and also records the row ids that saving later pairs with the grid rows by
 * position. Saving first reads all cells into memory and touches the database only if each of them
 * was accepted.
 */
#include "fiscal/uAliquotas.h"

#include "core/AppContext.h"
#include "core/CampoNumero.h"
#include "core/Currency.h"
#include "core/Database.h"
#include "core/Dialogs.h"
#include "core/uPadrao.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace fiscal {

using namespace core;

namespace {

// Gives both the column name and the bind parameter name of a state: "SP" becomes c_sp. The result
// is joined into the SQL text, so uf has to come from Destinos().
QString coluna(const QString &uf)
{
    return QStringLiteral("c_") + uf.toLower();
}

} // namespace

const QStringList &TfrmAliquotas::Destinos()
{
    static const QStringList ufs{"AC", "AL", "AM", "AP", "BA", "CE", "DF", "ES", "GO", "MA", "MT", "MS", "MG", "PA",
                                 "PB", "PR", "PE", "PI", "RN", "RS", "RJ", "RO", "RR", "SC", "SP", "SE", "TO"};
    return ufs;
}

TfrmAliquotas::TfrmAliquotas(QWidget *owner) : QDialog(owner)
{
    setWindowTitle(QStringLiteral("TABELA DE ALÍQUOTAS INTERESTADUAIS"));
    auto *v = new QVBoxLayout(this);
    grdAliquotas = new QTableWidget(this);
    grdAliquotas->setColumnCount(Destinos().size() + 1);
    grdAliquotas->setHorizontalHeaderLabels(QStringList{QStringLiteral("ORIGEM")} + Destinos());
    grdAliquotas->verticalHeader()->setVisible(false);
    grdAliquotas->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    v->addWidget(grdAliquotas);
    auto *h = new QHBoxLayout;
    btSalvar = new QPushButton(QStringLiteral("Salvar"), this);
    btCancelar = new QPushButton(QStringLiteral("Cancelar"), this);
    h->addStretch();
    h->addWidget(btSalvar);
    h->addWidget(btCancelar);
    v->addLayout(h);
    conecta(btSalvar, this, &TfrmAliquotas::btSalvarClick);
    connect(btCancelar, &QPushButton::clicked, this, &QDialog::reject);
    resize(1100, 600);
}

void TfrmAliquotas::showEvent(QShowEvent *ev)
{
    QDialog::showEvent(ev);
    // A dialog can receive further show events; loading again would overwrite rates typed but not
    // yet saved.
    if (!m_lido) {
        m_lido = true;
        guarded([this] { FormShow(); });
    }
}

void TfrmAliquotas::FormShow()
{
    QStringList cols{QStringLiteral("id"), QStringLiteral("uf")};
    for (const QString &uf : Destinos())
        cols << coluna(uf);
    const Result r = conexao().exec(QStringLiteral("select %1 from aliquotas order by id").arg(cols.join(QLatin1Char(','))));
    grdAliquotas->setRowCount(r.rowCount());
    m_ids.clear();
    // Result columns are id, uf and then the rates, while the grid has no id column. Destination c
    // is therefore result field c + 2 and grid column c + 1: AC, at index 0, goes from field 2 to
    // column 1.
    for (int i = 0; i < r.rowCount(); ++i) {
        m_ids << r.field(i, 0).asInt();
        auto *origem = new QTableWidgetItem(r.field(i, 1).asString());
        origem->setFlags(origem->flags() & ~Qt::ItemIsEditable);
        grdAliquotas->setItem(i, 0, origem);
        for (int c = 0; c < Destinos().size(); ++c)
            grdAliquotas->setItem(i, c + 1, new QTableWidgetItem(r.field(i, c + 2).asCurrency().toBr(2, false)));
    }
}

void TfrmAliquotas::btSalvarClick()
{
    QVector<Params> linhas;
    for (int i = 0; i < grdAliquotas->rowCount(); ++i) {
        // m_ids runs parallel to the grid rows, so the rows must keep their loaded order; sorting
        // the grid would write rates to the wrong origin.
        Params p{{QStringLiteral("id"), m_ids.value(i)}};
        for (int c = 0; c < Destinos().size(); ++c) {
            // A percentage with two decimals and no minus; an emptied rate is 0. One that does not read is refused
            // naming its origin and destination, stays in its cell, and nothing is written.
            const QString campo = QStringLiteral("Alíquota de %1 para %2").arg(grdAliquotas->item(i, 0)->text(), Destinos().at(c));
            const auto valor = leCelula(grdAliquotas, i, c + 1, campo, FormatoNumero::percentual(2).aceitaVazio());
            if (!valor)
                return;
            p << qMakePair(coluna(Destinos().at(c)), QVariant::fromValue(*valor));
        }
        linhas << p;
    }
    // Builds "c_ac = :c_ac, c_al = :c_al, ...", whose parameter names match the ones put in each
    // row's Params.
    QStringList sets;
    for (const QString &uf : Destinos())
        sets << coluna(uf) + QStringLiteral(" = :") + coluna(uf);
    const QString sql = QStringLiteral("update aliquotas set %1 where id = :id").arg(sets.join(QStringLiteral(", ")));
    conexao().transaction([&] {
        for (const Params &p : linhas)
            conexao().exec(sql, p);
    });
    accept();
}

} // namespace fiscal
