/*
 * Shows a company's income and expenses for one month, day by day, with a running balance, and
 * prints them. A query adds up three tables per day, and the resulting rows feed the totals, the
 * grid and the report. Grid and report share the same formatting functions, so an amount reads
 * alike in both. The form keeps the rows of the last search in dias and printing uses them without
 * querying again, so a search has to come first.
 */
#include "registers/uAnalisefinanceira.h"

#include "core/AppContext.h"
#include "core/Dialogs.h"
#include "core/Projeto.h"
#include "core/uPadrao.h"
#include "platform/reports/Output.h"
#include "registers/Financeiro.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QTableWidget>
#include <QVBoxLayout>

namespace registers {

using namespace core;

// Takes income from encerravenda and creceber and expenses from cpagar, each branch filling the
// other amount with 0 so the outer query can add them. A day with 100 and 50 of income and 30 of
// expense gives one row of 150 and 30. Days with no movement give no row. The month must be 1 to
// 12, or the start date is invalid.
QVector<DiaAnalise> AnaliseFinanceira(Connection &c, int id_empresa, int mes, int ano)
{
    // The period runs from this day up to, but not including, the first of the next month, so any
    // time on the last day counts. For month 12 of 2024 it is 2024-12-01 to before 2025-01-01.
    const QDate inicio(ano, mes, 1);
    // Each source summed per day apart, then the days added: equal sums of two sources both count.
    const Result r = c.exec(
        QStringLiteral("select dia, sum(receita), sum(despesa) from ("
                       "select cast(enc_002 as date) as dia, sum(enc_003) as receita, 0 as despesa from encerravenda "
                       "where emp_001 = :emp and sit_001 = 1 and enc_002 >= :inicio and enc_002 < :fim group by 1 "
                       "union all "
                       "select cast(data as date), sum(valor), 0 from creceber "
                       "where id_empresa = :emp and id_situacao = 7 and data >= :inicio and data < :fim group by 1 "
                       "union all "
                       "select cast(data_pagamento as date), 0, sum(valor) from cpagar "
                       "where id_empresa = :emp and id_situacao = 7 and data_pagamento >= :inicio and data_pagamento < :fim "
                       "group by 1) fontes group by dia order by dia"),
        Params{{QStringLiteral("emp"), id_empresa},
               {QStringLiteral("inicio"), inicio.startOfDay()},
               {QStringLiteral("fim"), inicio.addMonths(1).startOfDay()}});
    QVector<DiaAnalise> dias;
    // Carries the balance from day to day and depends on the query's date order. Days of +70 and
    // -50 give 70 and then 20. It starts anew in each call, so nothing comes over from the
    // previous month.
    Currency acumulado;
    for (int i = 0; i < r.rowCount(); ++i) {
        DiaAnalise d;
        d.data_emissao = r.field(i, 0).asDate();
        d.receita = r.field(i, 1).asCurrency();
        d.despesa = r.field(i, 2).asCurrency();
        d.saldo_total = d.receita - d.despesa;
        acumulado += d.saldo_total;
        d.saldo_acumulado = acumulado;
        dias.append(d);
    }
    return dias;
}

// Sums the days already read. The balance equals the last day's saldo_acumulado, because both add
// up the same differences.
TotaisAnalise TotalizaAnalise(const QVector<DiaAnalise> &dias)
{
    TotaisAnalise t;
    for (const DiaAnalise &d : dias) {
        t.receitas += d.receita;
        t.despesas += d.despesa;
    }
    t.saldo = t.receitas - t.despesas;
    return t;
}

// The plus sign is fixed, so a zero total carries it as well, unlike in TextoSaldo.
QString TextoReceitas(Currency v)
{
    return QLatin1Char('+') + formataValor(v);
}

// Expenses are held as positive amounts, so the minus sign is added only here, for display.
QString TextoDespesas(Currency v)
{
    return QLatin1Char('-') + formataValor(v);
}

// Zero carries no sign. Otherwise the sign is written here and the absolute value formatted, so a
// negative balance does not get its minus twice.
QString TextoSaldo(Currency v)
{
    if (v.isZero())
        return formataValor(v);
    return (v.isNegative() ? QLatin1Char('-') : QLatin1Char('+')) + formataValor(v.abs());
}

// Months count from 1 and the array from 0, so 3 gives index 2, "Março". A number outside 1 to 12
// gives an empty string instead of reading past the array.
QString NomeMes(int mes)
{
    static const char *nomes[] = {"Janeiro", "Fevereiro", "Março",    "Abril",   "Maio",     "Junho",
                                  "Julho",   "Agosto",    "Setembro", "Outubro", "Novembro", "Dezembro"};
    return mes >= 1 && mes <= 12 ? QString::fromUtf8(nomes[mes - 1]) : QString();
}

// Returns the table and the report in one heap object because the data section keeps a pointer to
// the table. Moving the unique_ptr leaves both at the same address, so that pointer stays valid.
std::unique_ptr<RelatorioAnalise> MontaRelatorioAnalise(const QVector<DiaAnalise> &dias, int mes, int ano)
{
    auto rel = std::make_unique<RelatorioAnalise>();
    reports::MemTable &t = rel->dados;
    // These names are what the detail labels put in square brackets, and their order must match
    // the values appended for each day below.
    const char *campos[] = {"data_emissao", "flag_receita", "receita", "flag_despesa", "despesa", "saldo_total",
                            "saldo_acumulado"};
    for (const char *c : campos)
        t.addField(QString::fromLatin1(c), reports::FieldType::Text);
    // The values go in as finished text, since every field is declared as Text; the signs and the
    // date format are settled here and not by the report.
    for (const DiaAnalise &d : dias)
        t.append({d.data_emissao.toString(QStringLiteral("dd/MM/yyyy")), QStringLiteral("▲"), formataValor(d.receita),
                  QStringLiteral("▼"), formataValor(d.despesa), TextoSaldo(d.saldo_total), TextoSaldo(d.saldo_acumulado)});
    const TotaisAnalise tot = TotalizaAnalise(dias);
    using namespace reports;
    Report &rep = rel->relatorio;
    rep.page = PageSetup::a4();
    // The labels refer to these variables by name in square brackets, so renaming one means
    // changing its label too.
    rep.variables[QStringLiteral("sTitulo")] =
        QString(QStringLiteral("ANÁLISE FINANCEIRO - ") + NomeMes(mes).toUpper() + QLatin1Char('/') + QString::number(ano));
    rep.variables[QStringLiteral("sReceitas")] = TextoReceitas(tot.receitas);
    rep.variables[QStringLiteral("sDespesas")] = TextoDespesas(tot.despesas);
    rep.variables[QStringLiteral("sSaldo")] = TextoSaldo(tot.saldo);
    // The preview window and the print job take their title from here.
    rep.title = rep.variables[QStringLiteral("sTitulo")].toString();
    FontSpec negrito;
    negrito.bold = true;
    FontSpec titulo = negrito;
    titulo.size = 12;
    rep.titleBand().height = 70;
    // 718 is the full width used on the page: the last column ends at 572 + 146 and the page
    // number at 418 + 300.
    Label &lt = rep.titleBand().add<Label>(QStringLiteral("lbTitulo"), {0, 0, 718, 24});
    lt.text = QStringLiteral("[sTitulo]");
    lt.font = titulo;
    lt.textAlign = Qt::AlignHCenter | Qt::AlignVCenter;
    // Three blocks 230 wide start every 240, which leaves gaps of 10 and ends at 710, inside the
    // 718 of the title.
    const struct {
        const char *nome, *legenda, *variavel;
        double x;
    } resumo[] = {{"Receitas", "RECEITAS", "sReceitas", 0}, {"Despesas", "DESPESAS", "sDespesas", 240},
                  {"Saldo", "SALDO", "sSaldo", 480}};
    for (const auto &r : resumo) {
        Label &h = rep.titleBand().add<Label>(QStringLiteral("lbCab") + QString::fromLatin1(r.nome), {r.x, 30, 230, 16});
        h.text = QString::fromLatin1(r.legenda);
        h.font = negrito;
        // Builds the reference to the variable, so "sReceitas" becomes "[sReceitas]".
        rep.titleBand().add<Label>(QStringLiteral("lbTotal") + QString::fromLatin1(r.nome), {r.x, 48, 230, 16}).text =
            QStringLiteral("[%1]").arg(QLatin1String(r.variavel));
    }
    rep.columnHeader().height = 18;
    // Each x follows from the column before it: "receita" ends at 126 + 130 = 256 and the next
    // arrow starts 10 further, at 266. An amount starts 2 after its 14-wide arrow. Changing one
    // width means moving all columns to its right.
    const struct {
        const char *nome, *legenda, *campo;
        double x, w;
    } colunas[] = {{"Data", "Data", "data_emissao", 0, 100},
                   {"FlagReceita", "", "flag_receita", 110, 14},
                   {"Receita", "Receitas", "receita", 126, 130},
                   {"FlagDespesa", "", "flag_despesa", 266, 14},
                   {"Despesa", "Despesas", "despesa", 282, 130},
                   {"Saldo", "Saldo", "saldo_total", 422, 140},
                   {"Acumulado", "Acumulado", "saldo_acumulado", 572, 146}};
    DataSection &d = rep.addData(QStringLiteral("dias"), &t);
    d.detail.height = 16;
    // Heading and value take the same x and width from one entry, which keeps them aligned. The
    // arrow columns have an empty heading, and only their labels are coloured.
    for (const auto &col : colunas) {
        Label &h = rep.columnHeader().add<Label>(QStringLiteral("lbCol") + QString::fromLatin1(col.nome), {col.x, 0, col.w, 16});
        h.text = QString::fromUtf8(col.legenda);
        h.font = negrito;
        Label &l = d.detail.add<Label>(QStringLiteral("lb") + QString::fromLatin1(col.nome), {col.x, 0, col.w, 14});
        l.text = QLatin1Char('[') + QString::fromLatin1(col.campo) + QLatin1Char(']');
        if (QLatin1String(col.campo) == QLatin1String("flag_receita"))
            l.color = Qt::darkGreen;
        if (QLatin1String(col.campo) == QLatin1String("flag_despesa"))
            l.color = Qt::red;
    }
    rep.pageFooter().height = 18;
    Label &p = rep.pageFooter().add<Label>(QStringLiteral("lbPagina"), {418, 0, 300, 16});
    p.text = QStringLiteral("Página [PAGE#] de [TOTALPAGES#]");
    p.textAlign = Qt::AlignRight;
    return rel;
}

// Only builds the widgets. The month and year are chosen when the form is first shown, and no
// figures are read until the user searches.
TfrmAnalisefinanceira::TfrmAnalisefinanceira(QWidget *owner, const ArgumentosTela &args) : TfrmModelo(owner)
{
    id_usuario = UsuarioFinanceiro(args);
    setObjectName(QStringLiteral("frmAnalisefinanceira"));
    setWindowTitle(QStringLiteral("Análise Financeiro"));
    auto *lay = new QVBoxLayout(pnPrincipal);
    auto *g = new QGridLayout;
    cbMes = new QComboBox(pnPrincipal);
    cbMes->setObjectName(QStringLiteral("cbMes"));
    for (int m = 1; m <= 12; ++m)
        cbMes->addItem(NomeMes(m), m);
    cbAno = new QComboBox(pnPrincipal);
    cbAno->setObjectName(QStringLiteral("cbAno"));
    // The list offers 2017 to 2050, but being editable it also takes other years typed in.
    cbAno->setEditable(true);
    for (int a = 2017; a <= 2050; ++a)
        cbAno->addItem(QString::number(a));
    // Lets only digits in, but also an empty text or a very long number, so btPesquisarClick still
    // has to check the year.
    cbAno->lineEdit()->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), cbAno));
    btPesquisar = new QPushButton(QStringLiteral("Pesquisar"), pnPrincipal);
    // Qt makes buttons in a dialog auto-default, so without this Enter in another field could
    // start a search.
    btPesquisar->setAutoDefault(false);
    g->addWidget(new QLabel(QStringLiteral("Mês"), pnPrincipal), 0, 0);
    g->addWidget(cbMes, 0, 1);
    g->addWidget(new QLabel(QStringLiteral("Ano"), pnPrincipal), 0, 2);
    g->addWidget(cbAno, 0, 3);
    g->addWidget(btPesquisar, 0, 4);
    lay->addLayout(g);
    // The five columns follow the order of the texts built for each row in btPesquisarClick.
    gdAnalise = new QTableWidget(0, 5, pnPrincipal);
    gdAnalise->setObjectName(QStringLiteral("gdAnalise"));
    gdAnalise->setHorizontalHeaderLabels({QStringLiteral("Data"), QStringLiteral("Receitas"), QStringLiteral("Despesas"),
                                          QStringLiteral("Saldo"), QStringLiteral("Acumulado")});
    gdAnalise->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lay->addWidget(gdAnalise, 1);
    auto *tot = new QGridLayout;
    lbReceitas = new QLabel(pnPrincipal);
    lbDespesas = new QLabel(pnPrincipal);
    lbSaldo = new QLabel(pnPrincipal);
    const QStringList titulos{QStringLiteral("RECEITAS"), QStringLiteral("DESPESAS"), QStringLiteral("SALDO")};
    // Runs parallel to titulos: the same index gives the caption and its value label.
    const QList<QLabel *> valores{lbReceitas, lbDespesas, lbSaldo};
    for (int i = 0; i < 3; ++i) {
        tot->addWidget(new QLabel(titulos[i], pnPrincipal), 0, i);
        tot->addWidget(valores[i], 1, i);
    }
    lay->addLayout(tot);
    btImprimir = novoBotao("btImprimir", QStringLiteral("IMPRIMIR"));
    btSair = novoBotao("btSair", QStringLiteral("Sair"));
    conecta(btPesquisar, this, &TfrmAnalisefinanceira::btPesquisarClick);
    conecta(btImprimir, this, &TfrmAnalisefinanceira::btImprimirClick);
    connect(btSair, &QPushButton::clicked, this, &QDialog::reject);
}

// A form can be shown more than once, so the flag limits the defaults to the first time and a
// later show keeps the user's choice. The base class still handles each show.
void TfrmAnalisefinanceira::showEvent(QShowEvent *ev)
{
    TfrmModelo::showEvent(ev);
    if (m_mostrado)
        return;
    m_mostrado = true;
    const QDate hoje = agora().date();
    // Combo indexes start at 0, so June, month 6, is index 5.
    cbMes->setCurrentIndex(hoje.month() - 1);
    cbAno->setCurrentText(QString::number(hoje.year()));
}

// Both checks come before the query, so a refused month or year leaves the earlier rows, grid and
// totals as they were.
void TfrmAnalisefinanceira::btPesquisarClick()
{
    // Always ends by throwing, so the code after each check can rely on valid input without an
    // else. Focus is set before the throw, which would otherwise skip it.
    auto recusa = [](const QString &texto, QWidget *foco) {
        dialogs().message({texto, QStringLiteral("ALERTA"), MsgIcon::Question, MsgButtons::Ok, MsgResult::Ok});
        foco->setFocus();
        throw Abort();
    };
    // The index is -1 when no month is selected.
    if (cbMes->currentIndex() < 0)
        recusa(QStringLiteral("INFORME UM MÊS VÁLIDO"), cbMes);
    bool ok = false;
    const int ano = cbAno->currentText().trimmed().toInt(&ok);
    // The conversion fails for an empty text and for a number too large for an int; 0 and 10000
    // convert but fall outside the range.
    if (!ok || ano < 1 || ano > 9999)
        recusa(QStringLiteral("INFORME UM ANO VÁLIDO"), cbAno);
    const int mes = cbMes->currentIndex() + 1;
    // Stored in the member and not in a local, because btImprimirClick prints from it later.
    dias = AnaliseFinanceira(conexao(), RecProj().iEmp, mes, ano);
    // The rows must exist before the cells are set, since setItem has no effect outside the
    // table's size. A shorter month also drops the surplus rows here, and the table owns the items
    // and deletes those it replaces.
    gdAnalise->setRowCount(dias.size());
    for (int i = 0; i < dias.size(); ++i) {
        const DiaAnalise &d = dias[i];
        const QStringList textos{d.data_emissao.toString(QStringLiteral("dd/MM/yyyy")), formataValor(d.receita),
                                 formataValor(d.despesa), TextoSaldo(d.saldo_total), TextoSaldo(d.saldo_acumulado)};
        for (int c = 0; c < textos.size(); ++c)
            gdAnalise->setItem(i, c, new QTableWidgetItem(textos[c]));
    }
    const TotaisAnalise t = TotalizaAnalise(dias);
    lbReceitas->setText(TextoReceitas(t.receitas));
    lbDespesas->setText(TextoDespesas(t.despesas));
    lbSaldo->setText(TextoSaldo(t.saldo));
}

void TfrmAnalisefinanceira::btImprimirClick()
{
    // An empty list means either that no search was made yet or that the month had no movement; in
    // both cases nothing opens.
    if (dias.isEmpty())
        return;
    const auto rel = MontaRelatorioAnalise(dias, cbMes->currentIndex() + 1, cbAno->currentText().trimmed().toInt());
    reports::PreviewOptions o;
    o.title = rel->relatorio.title;
    o.job.title = o.title;
    // rel owns the table that prepare reads through the data section, so it has to stay alive up
    // to this call.
    reports::showPreview(rel->relatorio.prepare(), o);
}

} // namespace registers
