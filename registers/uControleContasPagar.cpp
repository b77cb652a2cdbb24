/*
 * Lists a company's payables and lets the user enter, edit, cancel, pay, reverse and print them.
 * The free functions at the top hold the rules and the SQL; the screens below gather input, check
 * it and call them. The list screen keeps its last query in m_lista, grid row i showing result row
 * i, and reloads after each operation. A new bill goes from GeraParcelas through an editable grid
 * to InsereParcelas. In cpagar, id_situacao 4 is open, 7 paid and 2 cancelled; since the loaded
 * list can be out of date, the cancel and edit writes test for 4 again in the database.
 */
#include "registers/uControleContasPagar.h"

#include "core/CampoNumero.h"
#include "core/AppContext.h"
#include "core/Dialogs.h"
#include "core/Funcao_DB.h"
#include "core/Projeto.h"
#include "core/uPadrao.h"
#include "platform/reports/Output.h"
#include "registers/Financeiro.h"
#include "registers/uContasPagarPagamento.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

namespace registers {

using namespace core;

// ---- rules ----

QStringList TextosEspecie()
{
    // The position in this list is the code stored in cpagar.especie, 0 to 7, because the combos
    // save their current index. Reordering or inserting in the middle would change the meaning of
    // stored rows; the case expression in ListaContasPagar has to follow any change as well.
    return {QStringLiteral("Boleto"),       QStringLiteral("Cartão"),     QStringLiteral("Cheque"),
            QStringLiteral("Crediário"),    QStringLiteral("Débito Conta"), QStringLiteral("Duplicata"),
            QStringLiteral("Nota avulsa"),  QStringLiteral("Promissória")};
}

// Gives the same texts as the especie_desc column of ListaContasPagar, so the two must be changed
// together. Code 0 has a wider text here than in the combo; 5 gives "Duplicata", while -1 or 8
// fall outside the list and give "Não informado".
QString EspecieDesc(int especie)
{
    if (especie == 0)
        return QStringLiteral("Boleto/Dinheiro");
    const QStringList t = TextosEspecie();
    return especie > 0 && especie < t.size() ? t[especie] : QStringLiteral("Não informado");
}

// Splits a bill into monthly instalments whose sum is exactly valor, provided valor is in whole
// cents. Each one gets the same rounded share and the last absorbs the difference. A quantity of
// zero or less gives an empty list, which also keeps the division and the last() below from
// failing.
QVector<Parcela> GeraParcelas(int quantidade, Currency valor, const QDate &emissao, const QString &nota, int especie,
                              const QString &descricao)
{
    QVector<Parcela> parcelas;
    if (quantidade <= 0)
        return parcelas;
    // The split rounded once, straight to the cent (half to even).
    const Currency base = Currency::fromCents(divRound(valor.raw(), __int128(quantidade) * 100, RoundMode::HalfEven));
    // The due dates are counted from the issue date, not from the previous instalment, so a short
    // month does not shift the later ones: a bill of 31 January falls due on the last day of
    // February and then on 31 March.
    for (int i = 1; i <= quantidade; ++i) {
        Parcela p;
        p.data_vencimento = emissao.addMonths(i);
        // With a note the document is note/number, such as 123/2 for the second instalment of note
        // 123; without one it is the number alone.
        p.documento = nota.trimmed().isEmpty() ? QString::number(i) : QStringLiteral("%1/%2").arg(nota).arg(i);
        p.especie = especie;
        p.valor = base;
        p.descricao = descricao;
        p.nro_parcela = i;
        parcelas.append(p);
    }
    // The difference is positive when the rounded shares add up to too much. For 100.00 in 3 the
    // share is 33.33, the sum 99.99 and the difference -0.01, so the last becomes 33.34. For
    // 200.00 in 3 the share is 66.67, the sum 200.01 and the last 66.66.
    const Currency diferenca = (TotalParcelas(parcelas) - valor).round2();
    if (!diferenca.isZero())
        parcelas.last().valor = base - diferenca;
    return parcelas;
}

// Adds the amounts as they are, without rounding; an empty list gives zero. GeraParcelas uses it
// to find the difference to spread, and the entry screen uses it for the total shown and for the
// check against the bill's amount.
Currency TotalParcelas(const QVector<Parcela> &parcelas)
{
    Currency t;
    for (const Parcela &p : parcelas)
        t += p.valor;
    return t;
}

// Writes one cpagar row per instalment and returns the generated ids in the order of the
// instalments. It checks nothing itself: supplier, account, note and the match of the totals are
// verified by btConfirmaClick before the call.
QVector<int> InsereParcelas(Connection &c, const ContaPagarNova &conta, const QVector<Parcela> &parcelas)
{
    QVector<int> ids;
    // One transaction for the whole bill, so a failure on a later instalment does not leave the
    // earlier ones recorded alone.
    c.transaction([&] {
        for (const Parcela &p : parcelas) {
            // The rows of a bill share supplier, account, note and valor_nota, the amount of the
            // whole bill, while valor is that of the single instalment. They start open, with
            // id_situacao 4 and nothing paid.
            const Result r = c.exec(
                QStringLiteral("insert into cpagar (id_empresa, id_fornecedor, data, id_conta, nota, valor_nota, descricao, "
                               "valor, data_vencimento, documento, especie, parcela_nota, id_usuario, valor_pago, id_situacao) "
                               "values (:emp, :fornecedor, :data, :conta, :nota, :valor_nota, :descricao, :valor, :vencimento, "
                               ":documento, :especie, :parcela, :usuario, 0, 4) returning id_cpagar"),
                Params{{QStringLiteral("emp"), conta.id_empresa},
                       {QStringLiteral("fornecedor"), conta.id_fornecedor},
                       {QStringLiteral("data"), conta.data},
                       {QStringLiteral("conta"), conta.id_conta},
                       {QStringLiteral("nota"), conta.nota},
                       {QStringLiteral("valor_nota"), QVariant::fromValue(conta.valor_nota)},
                       {QStringLiteral("descricao"), p.descricao},
                       {QStringLiteral("valor"), QVariant::fromValue(p.valor)},
                       {QStringLiteral("vencimento"), p.data_vencimento},
                       {QStringLiteral("documento"), p.documento},
                       {QStringLiteral("especie"), p.especie},
                       {QStringLiteral("parcela"), p.nro_parcela},
                       {QStringLiteral("usuario"), conta.id_usuario}});
            ids.append(r.field(0, 0).asInt());
        }
    });
    return ids;
}

// Cancels the open payables among the ids and returns how many rows changed. The condition on
// id_situacao sits in the update itself, so a payable paid or cancelled since the list was loaded
// is left untouched and the count comes out lower than the number of ids. The cancellation time is
// the database's, not the workstation's.
int CancelaContasPagar(Connection &c, int id_empresa, const QList<int> &ids, int id_usuario)
{
    const Result r = c.exec(QStringLiteral("update cpagar set id_situacao = 2, data_cancelamento = localtimestamp, "
                                           "id_usuario_cancelamento = :usuario "
                                           "where id_empresa = :emp and id_situacao = 4 and id_cpagar in (%1)")
                                .arg(listaIds(ids)),
                            Params{{QStringLiteral("usuario"), id_usuario}, {QStringLiteral("emp"), id_empresa}});
    return int(r.rowsAffected());
}

// Builds the list query piece by piece, each condition adding its text and its parameter together
// so that the two stay in step. A null filter lists every payable of the company. The caller
// supplies agora, from which both the status column and the overdue filter are worked out.
Result ListaContasPagar(Connection &c, int id_empresa, const FiltroContasPagar *f, const QDateTime &agora)
{
    // The status case tests paid and cancelled before the dates, so a payable due last week but
    // already paid gives 0 and not 1. For open ones a due date before today gives 1, today 2 and
    // later 3; TextoStatusPagar turns these codes into text.
    QString sql = QStringLiteral(
        "select p.id_cpagar, p.data, p.data_vencimento, f.nome_fantasia as nome_fornecedor, p.descricao, "
        "ct.descricao as conta_desc, p.nota, p.documento, p.especie, "
        "case p.especie when 0 then 'Boleto/Dinheiro' when 1 then 'Cartão' when 2 then 'Cheque' when 3 then 'Crediário' "
        "when 4 then 'Débito Conta' when 5 then 'Duplicata' when 6 then 'Nota avulsa' when 7 then 'Promissória' "
        "else 'Não informado' end as especie_desc, "
        "p.valor, p.valor_pago, p.data_pagamento, p.data_cancelamento, p.id_situacao, p.id_caixa, p.itemcaixaitem, "
        "p.id_movimentocc, p.id_fornecedor, p.id_conta, "
        "case when p.id_situacao = 7 then 0 when p.id_situacao = 2 then 4 "
        "when p.data_vencimento < :hoje then 1 when p.data_vencimento = :hoje then 2 else 3 end as cod_status_pag, "
        "u1.usu_002 as usuario_lancamento, u2.usu_002 as usuario_pagamento, u3.usu_002 as usuario_cancelamento "
        "from cpagar p "
        // Rows written elsewhere without a supplier or an account are listed too.
        "left join fornecedor f on f.id_fornecedor = p.id_fornecedor and f.id_empresa = p.id_empresa "
        "left join conta ct on ct.id_conta = p.id_conta and ct.id_empresa = p.id_empresa "
        "left join usuarios u1 on u1.usu_001 = p.id_usuario "
        "left join usuarios u2 on u2.usu_001 = p.id_usuario_pagamento "
        "left join usuarios u3 on u3.usu_001 = p.id_usuario_cancelamento "
        "where p.id_empresa = :emp ");
    Params params{{QStringLiteral("hoje"), agora.date()}, {QStringLiteral("emp"), id_empresa}};
    if (f) {
        if (f->intervalo) {
            // Indexed by tipoData, so the order here must be that of the enum and of the
            // cbTipoData combo. Only these fixed names are put into the SQL text; the values typed
            // by the user go in as parameters.
            static const char *colunas[] = {"p.data", "p.data_vencimento", "p.data_pagamento", "p.data_cancelamento"};
            // The cast drops the time of day, so a payment made in the afternoon of the final date
            // still counts, both ends being included. Rows whose chosen date is null drop out: an
            // interval on the payment date leaves out the payables not yet paid.
            sql += QStringLiteral(" and cast(%1 as date) between :inicial and :final ").arg(QLatin1String(colunas[f->tipoData]));
            params.append({QStringLiteral("inicial"), f->inicial});
            params.append({QStringLiteral("final"), f->final_});
        }
        // A blank text sets no condition, whichever field is chosen in the combo.
        const QString texto = f->texto.trimmed();
        if (!texto.isEmpty()) {
            if (f->campo == FiltroContasPagar::Nota) {
                sql += QStringLiteral(" and p.nota = :nota ");
                params.append({QStringLiteral("nota"), texto.toInt()});
            } else {
                // The text may stand anywhere in the column, since the pattern has a percent sign
                // on both sides.
                sql += f->campo == FiltroContasPagar::Documento ? QStringLiteral(" and p.documento like :texto ")
                                                                : QStringLiteral(" and p.descricao like :texto ");
                params.append({QStringLiteral("texto"), QString(QLatin1Char('%') + texto + QLatin1Char('%'))});
            }
        }
        switch (f->situacao) {
        // The situation is tested on the stored id_situacao, not on the computed status, so the
        // open ones include those overdue and those due today.
        case FiltroContasPagar::NaoPagas:
            sql += QStringLiteral(" and p.id_situacao = 4 ");
            break;
        case FiltroContasPagar::Vencidas:
            // Due before this moment: payables due today are included.
            sql += QStringLiteral(" and p.id_situacao = 4 and p.data_vencimento < :agora ");
            // A full date and time, unlike the date alone in :hoje. That is why a payable due
            // today can be found by this filter while its status still reads "VENCE HOJE".
            params.append({QStringLiteral("agora"), agora});
            break;
        case FiltroContasPagar::Pagas:
            sql += QStringLiteral(" and p.id_situacao = 7 ");
            break;
        case FiltroContasPagar::Canceladas:
            sql += QStringLiteral(" and p.id_situacao = 2 ");
            break;
        case FiltroContasPagar::Todas:
            break;
        }
        // Zero means no supplier chosen, and likewise for the account below; the screen's code
        // fields hold 0 when they are empty.
        if (f->id_fornecedor > 0) {
            sql += QStringLiteral(" and p.id_fornecedor = :fornecedor ");
            params.append({QStringLiteral("fornecedor"), f->id_fornecedor});
        }
        if (f->id_conta > 0) {
            sql += QStringLiteral(" and p.id_conta = :conta ");
            params.append({QStringLiteral("conta"), f->id_conta});
        }
    }
    // The id breaks ties between equal due dates, so the order stays the same from one reload to
    // the next.
    sql += QStringLiteral(" order by p.data_vencimento, p.id_cpagar");
    return c.exec(sql, params);
}

// Text for the cod_status_pag computed by ListaContasPagar; the numbers are those of its case
// expression, not values of id_situacao. A code outside 0 to 4 gives an empty text.
QString TextoStatusPagar(int cod)
{
    switch (cod) {
    case 0:
        return QStringLiteral("PAGO");
    case 1:
        return QStringLiteral("VENCIDO");
    case 2:
        return QStringLiteral("VENCE HOJE");
    case 3:
        return QStringLiteral("PENDENTE");
    case 4:
        return QStringLiteral("CANCELADO");
    default:
        return {};
    }
}

// Looks only within the current company. Unlike NomeContaPagar it does not test id_situacao, so a
// supplier that is no longer active is found too and its older payables can still be filtered and
// edited.
bool NomeFornecedor(int id, QString &nome, bool avisa)
{
    return BuscaCampo(nome, QStringLiteral("select nome_fantasia from fornecedor where id_fornecedor = :id and id_empresa = :emp"),
                      QStringLiteral("Fornecedor"), avisa,
                      Params{{QStringLiteral("id"), id}, {QStringLiteral("emp"), RecProj().iEmp}});
}

// Accepts only active accounts of the current company marked for payables (b_pagar). An account
// that does not meet this counts as not found, even when an existing payable already uses it.
bool NomeContaPagar(int id, QString &nome, bool avisa)
{
    return BuscaCampo(nome,
                      QStringLiteral("select descricao from conta where id_conta = :id and id_empresa = :emp "
                                     "and b_pagar and id_situacao = 4"),
                      QStringLiteral("Conta"), avisa, Params{{QStringLiteral("id"), id}, {QStringLiteral("emp"), RecProj().iEmp}});
}

// With soAtivos the picker is limited to active suppliers. The entry of a bill asks for that; the
// list's filter does not, so payables of inactive suppliers can still be searched. Without a
// choice the optional is empty and the callers leave their field as it was.
std::optional<int> BuscaFornecedor(QWidget *owner, bool soAtivos)
{
    return BuscaId(owner,
                   QStringLiteral("select id_fornecedor, nome_fantasia, razao_social, "
                                  "case when tipo_pessoa = 'J' then 'Jurídica' else 'Física' end as tipo, "
                                  "fn_situacoes(id_situacao) as status from fornecedor"),
                   {QStringLiteral("Código"), QStringLiteral("Fornecedor"), QStringLiteral("Razão Social"),
                    QStringLiteral("Tipo"), QStringLiteral("Status")},
                   (soAtivos ? QStringLiteral("id_situacao = 4 and ") : QString()) + QStringLiteral("id_empresa = ")
                       + QString::number(RecProj().iEmp),
                   800, 500);
}

// Applies the same conditions as NomeContaPagar, so an account picked here is also accepted when
// the field is then validated.
std::optional<int> BuscaContaPagar(QWidget *owner)
{
    return BuscaId(owner, QStringLiteral("select id_conta, descricao, fn_situacoes(id_situacao) as status from conta"),
                   {QStringLiteral("Código"), QStringLiteral("Conta"), QStringLiteral("Status")},
                   QStringLiteral("id_situacao = 4 and b_pagar and id_empresa = ") + QString::number(RecProj().iEmp));
}

namespace {

// A null or unreadable date gives an empty text, which is how the payment and cancellation dates
// of open payables appear as blanks in the footer and the report.
QString dataBr(const Field &f)
{
    const QDateTime d = f.asDateTime();
    return d.isValid() ? d.toString(QStringLiteral("dd/MM/yyyy")) : QString();
}

// A code field left: empty clears; otherwise the name is looked up, and a code not found is cleared.
void saiCodigo(QLineEdit *ed, QLabel *lb, int &codigo, bool (*nome)(int, QString &, bool))
{
    // The three outcomes below set codigo and the label together. The filter and the confirmation
    // read codigo and not the text of the field, so a path that changed only the text would leave
    // the old code in force.
    const QString t = ed->text().trimmed();
    if (t.isEmpty()) {
        lb->clear();
        codigo = 0;
        return;
    }
    QString n;
    if (nome(t.toInt(), n, true)) {
        codigo = t.toInt();
        lb->setText(n);
        return;
    }
    ed->clear();
    lb->clear();
    codigo = 0;
}

// The order of itens matters to the callers, which take the current index as an enum value or as a
// stored code.
QComboBox *combo(QWidget *parent, const QStringList &itens, const char *nome)
{
    auto *cb = new QComboBox(parent);
    cb->setObjectName(QString::fromLatin1(nome));
    cb->addItems(itens);
    return cb;
}

QPushButton *botao(QWidget *parent, const QString &texto, const char *nome)
{
    auto *b = new QPushButton(texto, parent);
    b->setObjectName(QString::fromLatin1(nome));
    // Push buttons in a dialog are auto-default in Qt, and Enter would press one of them. These
    // screens use Enter to move to the next field.
    b->setAutoDefault(false);
    return b;
}

} // namespace

QString InfoFiltroContasPagar(const FiltroContasPagar &f)
{
    static const char *situacoes[] = {"Não Pagas", "Vencidas", "Pagas", "Canceladas", "Todas"};
    static const char *tipos[] = {"Lançamento", "Vencimento", "Pagamento", "Cancelamento"};
    const QString sit = QString::fromUtf8(situacoes[f.situacao]);
    const QString tipo = QString::fromUtf8(tipos[f.tipoData]);
    if (f.intervalo)
        return QStringLiteral("Situação: %1 | Período de %2: %3 a %4")
            .arg(sit, tipo, f.inicial.toString(QStringLiteral("dd/MM/yyyy")), f.final_.toString(QStringLiteral("dd/MM/yyyy")));
    return QStringLiteral("Situação: %1 | Período de %2: TODOS").arg(sit, tipo);
}

// Copies the query result into a table of formatted texts and lays out the report over it. The
// data section keeps the address of that table, so table and report live in one heap object, and
// the caller must hold it for as long as the report is in use.
std::unique_ptr<RelatorioContasPagar> MontaRelatorioContasPagar(const Result &lista, const QString &sInfoFiltro)
{
    auto rel = std::make_unique<RelatorioContasPagar>();
    reports::MemTable &t = rel->dados;
    // This order is relied on twice: the append below fills the fields by position, and the detail
    // labels pair campos[i] with colunas[i]. A new column has to go into all three at the same
    // place.
    const char *campos[] = {"data", "data_vencimento", "data_pagamento", "nome_fornecedor", "nota", "documento", "valor",
                            "valor_pago"};
    for (const char *c : campos)
        t.addField(QString::fromLatin1(c), reports::FieldType::Text);
    // The totals are added from the Currency values, since the table itself holds only text. They
    // cover every listed row, cancelled ones included when the filter lets them through.
    Currency totalValor, totalPago;
    for (int i = 0; i < lista.rowCount(); ++i) {
        const Currency v = lista.field(i, QStringLiteral("valor")).asCurrency();
        const Currency pg = lista.field(i, QStringLiteral("valor_pago")).asCurrency();
        totalValor += v;
        totalPago += pg;
        t.append({dataBr(lista.field(i, QStringLiteral("data"))), dataBr(lista.field(i, QStringLiteral("data_vencimento"))),
                  dataBr(lista.field(i, QStringLiteral("data_pagamento"))), lista.field(i, QStringLiteral("nome_fornecedor")).asString(),
                  lista.field(i, QStringLiteral("nota")).asString(), lista.field(i, QStringLiteral("documento")).asString(),
                  formataValor(v), formataValor(pg)});
    }
    using namespace reports;
    Report &rep = rel->relatorio;
    rep.page = PageSetup::a4();
    rep.title = QStringLiteral("RELATÓRIO DE CONTAS A PAGAR");
    // The labels refer to these variables by name in brackets, so renaming one here means changing
    // the matching label text as well.
    rep.variables[QStringLiteral("sInfoFiltro")] = sInfoFiltro;
    rep.variables[QStringLiteral("sTotalValor")] = formataValor(totalValor);
    rep.variables[QStringLiteral("sTotalPago")] = formataValor(totalPago);
    FontSpec negrito;
    negrito.bold = true;
    FontSpec titulo = negrito;
    titulo.size = 12;
    rep.titleBand().height = 46;
    Label &lt = rep.titleBand().add<Label>(QStringLiteral("lbTitulo"), {0, 0, 718, 24});
    lt.text = rep.title;
    lt.font = titulo;
    lt.textAlign = Qt::AlignHCenter | Qt::AlignVCenter;
    rep.titleBand().add<Label>(QStringLiteral("lbFiltro"), {0, 26, 718, 16}).text = QStringLiteral("[sInfoFiltro]");
    rep.columnHeader().height = 18;
    // Each entry gives a column's left edge and width. The last one ends at 640 + 78 = 718, the
    // width of the title label; direita marks the amounts, which are aligned to the right in both
    // heading and detail.
    const struct {
        const char *nome, *legenda;
        double x, w;
        bool direita;
    } colunas[] = {{"Emissao", "EMISSAO", 0, 62, false},     {"Vencimento", "VENCIMENTO", 64, 70, false},
                   {"Pagamento", "PAGAMENTO", 136, 66, false}, {"Fornecedor", "FORNECEDOR", 204, 200, false},
                   {"Nota", "NOTA", 406, 60, false},          {"Doc", "DOC.", 468, 90, false},
                   {"Valor", "VALOR", 560, 76, true},         {"Pago", "VL. PAGO", 640, 78, true}};
    DataSection &d = rep.addData(QStringLiteral("contas"), &t);
    d.detail.height = 16;
    for (int i = 0; i < 8; ++i) {
        const auto &col = colunas[i];
        Label &h = rep.columnHeader().add<Label>(QStringLiteral("lbCab") + QString::fromLatin1(col.nome), {col.x, 0, col.w, 16});
        h.text = QString::fromUtf8(col.legenda);
        h.font = negrito;
        Label &l = d.detail.add<Label>(QStringLiteral("lb") + QString::fromLatin1(col.nome), {col.x, 0, col.w, 14});
        // The bracketed field name ties the label to that column of the table for each detail row.
        l.text = QLatin1Char('[') + QString::fromLatin1(campos[i]) + QLatin1Char(']');
        if (col.direita) {
            h.textAlign = Qt::AlignRight | Qt::AlignTop;
            l.textAlign = Qt::AlignRight | Qt::AlignTop;
        }
    }
    rep.summary().height = 20;
    // The word ends at 406 + 150 = 556, just before the amount column at 560. The two totals
    // repeat the position and width of the VALOR and VL. PAGO columns, so moving those means
    // moving these.
    Label &lt1 = rep.summary().add<Label>(QStringLiteral("lbTotal"), {406, 2, 150, 16});
    lt1.text = QStringLiteral("TOTAL");
    lt1.font = negrito;
    Label &tv = rep.summary().add<Label>(QStringLiteral("lbTotalValor"), {560, 2, 76, 16});
    tv.text = QStringLiteral("[sTotalValor]");
    tv.font = negrito;
    tv.textAlign = Qt::AlignRight | Qt::AlignTop;
    Label &tp = rep.summary().add<Label>(QStringLiteral("lbTotalPago"), {640, 2, 78, 16});
    tp.text = QStringLiteral("[sTotalPago]");
    tp.font = negrito;
    tp.textAlign = Qt::AlignRight | Qt::AlignTop;
    rep.pageFooter().height = 18;
    rep.pageFooter().add<Label>(QStringLiteral("lbImpresso"), {0, 0, 300, 16}).text = QStringLiteral("[Date] [Time]");
    Label &p = rep.pageFooter().add<Label>(QStringLiteral("lbPagina"), {418, 0, 300, 16});
    p.text = QStringLiteral("Página [PAGE#] / [TOTALPAGES#]");
    p.textAlign = Qt::AlignRight;
    return rel;
}

// ---- payables screen ----

TfrmControleContasPagar::TfrmControleContasPagar(QWidget *owner, const ArgumentosTela &args) : TfrmModelo(owner)
{
    id_usuario_contas_pagar = UsuarioFinanceiro(args);
    setObjectName(QStringLiteral("frmControleContasPagar"));
    setWindowTitle(QStringLiteral("Contas a Pagar"));
    teclas()->enterComoTab = true;
    auto *lay = new QVBoxLayout(pnPrincipal);
    auto *filtro = new QGroupBox(QStringLiteral("Filtro"), pnPrincipal);
    auto *g = new QGridLayout(filtro);
    rbTodasDatas = new QRadioButton(QStringLiteral("Todas as datas"), filtro);
    rbIntervaloDatas = new QRadioButton(QStringLiteral("No intervalo de datas"), filtro);
    // filtroAtual casts the position chosen in this combo and in the two below straight to enum
    // values, so their items must keep the order of the enums.
    cbTipoData = combo(filtro, {QStringLiteral("Lançamento"), QStringLiteral("Vencimento"), QStringLiteral("Pagamento"),
                                QStringLiteral("Cancelamento")}, "cbTipoData");
    edDataInicial = new QDateEdit(filtro);
    edDataFinal = new QDateEdit(filtro);
    for (QDateEdit *e : {edDataInicial, edDataFinal}) {
        e->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
        e->setCalendarPopup(true);
    }
    cbCampoTexto = combo(filtro, {QStringLiteral("Nota"), QStringLiteral("Documento"), QStringLiteral("Histórico")},
                         "cbCampoTexto");
    edTexto = new QLineEdit(filtro);
    cbSituacao = combo(filtro, {QStringLiteral("Não Pagas"), QStringLiteral("Vencidas"), QStringLiteral("Pagas"),
                                QStringLiteral("Canceladas"), QStringLiteral("Todas")}, "cbSituacao");
    edFornecedor = new QLineEdit(filtro);
    btBuscaFornecedor = botao(filtro, QStringLiteral("..."), "btBuscaFornecedor");
    lbFornecedor = new QLabel(filtro);
    edConta = new QLineEdit(filtro);
    btBuscaConta = botao(filtro, QStringLiteral("..."), "btBuscaConta");
    lbConta = new QLabel(filtro);
    btFiltrar = botao(filtro, QStringLiteral("Filtrar"), "btFiltrar");
    g->addWidget(rbTodasDatas, 0, 0);
    g->addWidget(rbIntervaloDatas, 0, 1);
    g->addWidget(cbTipoData, 0, 2);
    g->addWidget(edDataInicial, 0, 3);
    g->addWidget(edDataFinal, 0, 4);
    g->addWidget(cbCampoTexto, 1, 0);
    g->addWidget(edTexto, 1, 1, 1, 2);
    g->addWidget(new QLabel(QStringLiteral("Situação"), filtro), 1, 3);
    g->addWidget(cbSituacao, 1, 4);
    g->addWidget(new QLabel(QStringLiteral("Fornecedor"), filtro), 2, 0);
    g->addWidget(edFornecedor, 2, 1);
    g->addWidget(btBuscaFornecedor, 2, 2);
    g->addWidget(lbFornecedor, 2, 3, 1, 2);
    g->addWidget(new QLabel(QStringLiteral("Conta"), filtro), 3, 0);
    g->addWidget(edConta, 3, 1);
    g->addWidget(btBuscaConta, 3, 2);
    g->addWidget(lbConta, 3, 3);
    g->addWidget(btFiltrar, 3, 4);
    lay->addWidget(filtro);
    gdContas = new QTableWidget(0, 10, pnPrincipal);
    gdContas->setObjectName(QStringLiteral("gdContas"));
    gdContas->setHorizontalHeaderLabels({QString(), QStringLiteral("Vencimento"), QStringLiteral("Fornecedor"),
                                         QStringLiteral("Histórico"), QStringLiteral("Conta"), QStringLiteral("Nota"),
                                         QStringLiteral("Documento"), QStringLiteral("Espécie"), QStringLiteral("Valor"),
                                         QStringLiteral("Status")});
    gdContas->setSelectionBehavior(QAbstractItemView::SelectRows);
    gdContas->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lay->addWidget(gdContas, 1);
    auto *rodape = new QGridLayout;
    lbDataPagamento = new QLabel(pnPrincipal);
    lbValorPago = new QLabel(pnPrincipal);
    lbResponsavelPagamento = new QLabel(pnPrincipal);
    lbDataCancelamento = new QLabel(pnPrincipal);
    lbResponsavelCancelamento = new QLabel(pnPrincipal);
    rodape->addWidget(new QLabel(QStringLiteral("Data Pagamento:"), pnPrincipal), 0, 0);
    rodape->addWidget(lbDataPagamento, 0, 1);
    rodape->addWidget(new QLabel(QStringLiteral("Valor Pago:"), pnPrincipal), 0, 2);
    rodape->addWidget(lbValorPago, 0, 3);
    rodape->addWidget(new QLabel(QStringLiteral("Responsável:"), pnPrincipal), 0, 4);
    rodape->addWidget(lbResponsavelPagamento, 0, 5);
    rodape->addWidget(new QLabel(QStringLiteral("Data Cancelamento:"), pnPrincipal), 1, 0);
    rodape->addWidget(lbDataCancelamento, 1, 1);
    rodape->addWidget(new QLabel(QStringLiteral("Responsável:"), pnPrincipal), 1, 4);
    rodape->addWidget(lbResponsavelCancelamento, 1, 5);
    lay->addLayout(rodape);
    btSair = novoBotao("btSair", QStringLiteral("Sair"));
    btIncluir = novoBotao("btIncluir", QStringLiteral("Incluir"));
    btAlterar = novoBotao("btAlterar", QStringLiteral("Alterar"));
    btCancelar = novoBotao("btCancelar", QStringLiteral("Cancelar"));
    btPagamento = novoBotao("btPagamento", QStringLiteral("Pagamento"));
    btEstorno = novoBotao("btEstorno", QStringLiteral("Estono"));
    btRelatorio = novoBotao("btRelatorio", QStringLiteral("Relatório"));
    connect(btSair, &QPushButton::clicked, this, &QDialog::reject);
    conecta(btIncluir, this, &TfrmControleContasPagar::btIncluirClick);
    conecta(btAlterar, this, &TfrmControleContasPagar::btAlterarClick);
    conecta(btCancelar, this, &TfrmControleContasPagar::btCancelarClick);
    conecta(btPagamento, this, &TfrmControleContasPagar::btPagamentoClick);
    conecta(btEstorno, this, &TfrmControleContasPagar::btEstornoClick);
    conecta(btRelatorio, this, &TfrmControleContasPagar::btRelatorioClick);
    conecta(btFiltrar, this, &TfrmControleContasPagar::btFiltrarClick);
    conecta(btBuscaFornecedor, this, &TfrmControleContasPagar::btBuscaFornecedorClick);
    conecta(btBuscaConta, this, &TfrmControleContasPagar::btBuscaContaClick);
    // The handlers run inside guarded because a refusal leaves them by an exception, which must
    // not travel through Qt's signal delivery.
    connect(edFornecedor, &QLineEdit::editingFinished, this, [this] { guarded([this] { edFornecedorExit(); }); });
    connect(edConta, &QLineEdit::editingFinished, this, [this] { guarded([this] { edContaExit(); }); });
    connect(rbIntervaloDatas, &QRadioButton::toggled, this, [this](bool on) {
        edDataInicial->setEnabled(on);
        edDataFinal->setEnabled(on);
    });
    connect(gdContas, &QTableWidget::currentCellChanged, this, [this] { MostraRodape(); });
    F2AbreBusca(teclas(), {{edFornecedor, btBuscaFornecedor}, {edConta, btBuscaConta}});

    // The interval is prepared as the first of the month up to today, for when the user switches
    // it on.
    const QDate hoje = agora().date();
    edDataInicial->setDate(QDate(hoje.year(), hoje.month(), 1));
    edDataFinal->setDate(hoje);
    rbTodasDatas->setChecked(true);
    // Done by hand because rbIntervaloDatas starts unchecked: checking the other button does not
    // toggle it, so the handler connected above does not run here.
    edDataInicial->setEnabled(false);
    edDataFinal->setEnabled(false);
    Abre(nullptr);
}

// Applies the default filter, the open payables, the first time the screen appears. The flag is
// set before the query, so showing the window again does not repeat it, even if the first attempt
// failed.
void TfrmControleContasPagar::showEvent(QShowEvent *ev)
{
    TfrmModelo::showEvent(ev);
    if (!m_filtrou) {
        m_filtrou = true;
        guarded([this] { btFiltrarClick(); });
    }
}

// Takes a snapshot of the controls. The dates are copied even when the interval is off, as
// intervalo decides whether they count. Supplier and account come from the validated codes, where
// 0 means no restriction.
FiltroContasPagar TfrmControleContasPagar::filtroAtual() const
{
    FiltroContasPagar f;
    f.intervalo = rbIntervaloDatas->isChecked();
    f.tipoData = FiltroContasPagar::TipoData(cbTipoData->currentIndex());
    f.inicial = edDataInicial->date();
    f.final_ = edDataFinal->date();
    f.campo = FiltroContasPagar::CampoTexto(cbCampoTexto->currentIndex());
    // Leading blanks are left out of the pattern.
    f.texto = edTexto->text().trimmed();
    f.situacao = FiltroContasPagar::Situacao(cbSituacao->currentIndex());
    f.id_fornecedor = cod_fornecedor;
    f.id_conta = cod_conta;
    return f;
}

void TfrmControleContasPagar::btFiltrarClick()
{
    const FiltroContasPagar f = filtroAtual();
    Abre(&f);
}

// Replaces m_lista and rebuilds the grid from it. Row i of the grid must stay row i of m_lista,
// because MostraRodape reads the result by grid row; sorting the grid on its own would break that.
void TfrmControleContasPagar::Abre(const FiltroContasPagar *filtro)
{
    m_lista = ListaContasPagar(conexao(), RecProj().iEmp, filtro, agora());
    // Going through zero rows drops the old items and the current cell, so no check mark survives
    // onto a different payable after a reload.
    gdContas->setRowCount(0);
    gdContas->setRowCount(m_lista.rowCount());
    for (int i = 0; i < m_lista.rowCount(); ++i) {
        auto *marca = new QTableWidgetItem;
        marca->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
        marca->setCheckState(Qt::Unchecked);
        // The check cell carries the payable's id, from which marca and RegistrosSelecionados work
        // without looking at the result.
        marca->setData(Qt::UserRole, m_lista.field(i, QStringLiteral("id_cpagar")).asInt());
        gdContas->setItem(i, 0, marca);
        const QStringList textos{dataBr(m_lista.field(i, QStringLiteral("data_vencimento"))),
                                 m_lista.field(i, QStringLiteral("nome_fornecedor")).asString(),
                                 m_lista.field(i, QStringLiteral("descricao")).asString(),
                                 m_lista.field(i, QStringLiteral("conta_desc")).asString(),
                                 m_lista.field(i, QStringLiteral("nota")).asString(),
                                 m_lista.field(i, QStringLiteral("documento")).asString(),
                                 m_lista.field(i, QStringLiteral("especie_desc")).asString(),
                                 formataValor(m_lista.field(i, QStringLiteral("valor")).asCurrency()),
                                 TextoStatusPagar(m_lista.field(i, QStringLiteral("cod_status_pag")).asInt())};
        // Column 0 is taken by the check mark, so the nine texts go to columns 1 to 9.
        for (int c = 0; c < textos.size(); ++c)
            gdContas->setItem(i, c + 1, new QTableWidgetItem(textos[c]));
    }
    MostraRodape();
}

// Shows the payment and cancellation details of the current row, or blanks when there is none. The
// fields are read only if tem holds, since the current row is -1 in an empty grid.
void TfrmControleContasPagar::MostraRodape()
{
    const int i = gdContas->currentRow();
    const bool tem = i >= 0 && i < m_lista.rowCount();
    auto campo = [&](const char *n) { return m_lista.field(i, QString::fromLatin1(n)); };
    lbDataPagamento->setText(tem ? dataBr(campo("data_pagamento")) : QString());
    lbValorPago->setText(tem ? formataValor(campo("valor_pago").asCurrency()) : QString());
    lbResponsavelPagamento->setText(tem ? campo("usuario_pagamento").asString() : QString());
    lbDataCancelamento->setText(tem ? dataBr(campo("data_cancelamento")) : QString());
    lbResponsavelCancelamento->setText(tem ? campo("usuario_cancelamento").asString() : QString());
}

// Checks or unchecks the payable with this id; false means it is not in the list as loaded, and
// nothing changes.
bool TfrmControleContasPagar::marca(int id, bool marcado)
{
    for (int i = 0; i < gdContas->rowCount(); ++i)
        if (gdContas->item(i, 0)->data(Qt::UserRole).toInt() == id) {
            gdContas->item(i, 0)->setCheckState(marcado ? Qt::Checked : Qt::Unchecked);
            return true;
        }
    return false;
}

// Returns the ids of the rows with a check mark, in grid order. The highlighted row does not count
// unless it is checked too.
QList<int> TfrmControleContasPagar::RegistrosSelecionados() const
{
    QList<int> ids;
    for (int i = 0; i < gdContas->rowCount(); ++i)
        if (gdContas->item(i, 0)->checkState() == Qt::Checked)
            ids << gdContas->item(i, 0)->data(Qt::UserRole).toInt();
    return ids;
}

// Tests the state as it was at the last load, without a query. An empty list of ids gives false,
// which is why the handlers need their own test for nothing selected.
bool TfrmControleContasPagar::ContemStatus(const QList<int> &ids, int status) const
{
    for (int i = 0; i < m_lista.rowCount(); ++i)
        if (ids.contains(m_lista.field(i, QStringLiteral("id_cpagar")).asInt())
            && m_lista.field(i, QStringLiteral("id_situacao")).asInt() == status)
            return true;
    return false;
}

void TfrmControleContasPagar::edFornecedorExit()
{
    saiCodigo(edFornecedor, lbFornecedor, cod_fornecedor, &NomeFornecedor);
}

void TfrmControleContasPagar::edContaExit()
{
    saiCodigo(edConta, lbConta, cod_conta, &NomeContaPagar);
}

void TfrmControleContasPagar::btBuscaFornecedorClick()
{
    // The picker here also offers suppliers that are not active. Setting the text from code does
    // not emit editingFinished, so the exit handler is called directly to load the name and the
    // code.
    if (const auto id = BuscaFornecedor(this, false)) {
        edFornecedor->setText(QString::number(*id));
        edFornecedorExit();
    }
}

void TfrmControleContasPagar::btBuscaContaClick()
{
    if (const auto id = BuscaContaPagar(this)) {
        edConta->setText(QString::number(*id));
        edContaExit();
    }
}

// The list is reloaded whatever the outcome of the dialog, so the new instalments appear if they
// match the filter.
void TfrmControleContasPagar::btIncluirClick()
{
    TfrmContasPagarInclusao frm(this, id_usuario_contas_pagar);
    dialogs().exec(&frm);
    btFiltrarClick();
}

// The checks rely on recusa leaving the method. The first one also covers an empty selection, so
// ids.first() has an element to return.
void TfrmControleContasPagar::btAlterarClick()
{
    const QList<int> ids = RegistrosSelecionados();
    if (ids.size() != 1)
        recusa(QStringLiteral("É necessário selecionar apenas um registro para editar!"));
    if (ContemPago(ids))
        recusa(QStringLiteral("Não é possível editar conta paga!"));
    if (ContemCancelado(ids))
        recusa(QStringLiteral("Não é possível editar uma conta cancelada!"));
    TfrmControleContasPagarEditar frm(this, ids.first());
    dialogs().exec(&frm);
    btFiltrarClick();
}

// Refuses the whole selection if one payable in it is paid or already cancelled, rather than
// cancelling the rest. One that is paid elsewhere while the question is open is skipped by
// CancelaContasPagar, and the reload then shows its real state.
void TfrmControleContasPagar::btCancelarClick()
{
    const QList<int> ids = RegistrosSelecionados();
    if (ContemPago(ids))
        recusa(QStringLiteral("Não é possível excluir a(s) conta(s) pois uma conta paga foi selecionada!"));
    if (ContemCancelado(ids))
        recusa(QStringLiteral("Não é possível excluir a(s) conta(s) pois uma conta já cancelada foi selecionada!"));
    if (ids.isEmpty())
        recusa(QStringLiteral("Nenhum item selecionado!"));
    if (!pergunta(QStringLiteral("Confirma o cancelamento da(s) conta(s) selecionada(s)?"), QStringLiteral("Atenção")))
        return;
    CancelaContasPagar(conexao(), RecProj().iEmp, ids, id_usuario_contas_pagar);
    btFiltrarClick();
}

void TfrmControleContasPagar::btPagamentoClick()
{
    const QList<int> ids = RegistrosSelecionados();
    if (ContemPago(ids))
        recusa(QStringLiteral("Não é possível efetuar o pagamento pois uma conta já paga foi selecionada!"));
    if (ContemCancelado(ids))
        recusa(QStringLiteral("Não é possível efetuar o pagamento pois uma conta cancelada foi selecionada!"));
    if (ids.isEmpty())
        recusa(QStringLiteral("Nenhum item selecionado!"));
    {
        // The inner block ends the payment form's life before the list is loaded again.
        TfrmContasPagarPagamento frm(this, id_usuario_contas_pagar, ids);
        dialogs().exec(&frm);
    }
    btFiltrarClick();
}

// Only payables shown as paid are accepted. The work is done by EstornaContasPagar in one
// transaction, so the selection is reversed whole or not at all.
void TfrmControleContasPagar::btEstornoClick()
{
    const QList<int> ids = RegistrosSelecionados();
    if (ContemNaoPago(ids))
        recusa(QStringLiteral("Não é possível estornar a(s) conta(s) pois uma conta não paga foi selecionada!"));
    if (ContemCancelado(ids))
        recusa(QStringLiteral("Não é possível estornar a(s) conta(s) pois uma conta cancelada foi selecionada!"));
    if (ids.isEmpty())
        recusa(QStringLiteral("Nenhum item selecionado!"));
    // Reversing a cash payment needs an open session to receive the money. With none open, a
    // single payable that has an id_caixa stops the whole selection, while a selection of bank
    // payments alone goes on.
    if (RecProj().iIDCaixa == 0) {
        for (int i = 0; i < m_lista.rowCount(); ++i)
            if (ids.contains(m_lista.field(i, QStringLiteral("id_cpagar")).asInt())
                && !m_lista.field(i, QStringLiteral("id_caixa")).isNull())
                recusa(QStringLiteral("Não é possível estornar a(s) conta(s) pois o método de pagamento selecionado de uma "
                                      "das conta foi CAIXA e não existe caixa aberto para receber o estorno!"));
    }
    if (!pergunta(QStringLiteral("Confirma o estono da(s) conta(s) selecionada(s)?"), QStringLiteral("Atenção")))
        return;
    try {
        EstornaContasPagar(conexao(), Sessao{RecProj().iEmp, RecProj().iUsuario}, RecProj().iIDCaixa,
                           id_usuario_contas_pagar, ids);
    } catch (const RecusaFinanceira &e) {
        // The list is reloaded before the message, since a refusal can mean that the data shown is
        // out of date.
        btFiltrarClick();
        recusa(e.texto());
    }
    informacao(QStringLiteral("Conta(s) estornada(s) com sucesso!"), QStringLiteral("Atenção"));
    btFiltrarClick();
}

// Prints the rows already loaded, without a new query. rel stays alive until the preview returns,
// as the report reads its rows from the table inside it.
void TfrmControleContasPagar::btRelatorioClick()
{
    if (m_lista.rowCount() == 0)
        recusa(QStringLiteral("Sem dados para exibir no relatório!"));
    const auto rel = MontaRelatorioContasPagar(m_lista, InfoFiltroContasPagar(filtroAtual()));
    reports::PreviewOptions o;
    o.title = rel->relatorio.title;
    o.job.title = o.title;
    reports::showPreview(rel->relatorio.prepare(), o);
}

// ---- entry of a bill ----

TfrmContasPagarInclusao::TfrmContasPagarInclusao(QWidget *owner, int id_usuario_) : TfrmModelo(owner), id_usuario(id_usuario_)
{
    setObjectName(QStringLiteral("frmContasPagarInclusao"));
    setWindowTitle(QStringLiteral("Contas a Pagar - Inclusão"));
    teclas()->enterComoTab = true;
    auto *lay = new QVBoxLayout(pnPrincipal);
    auto *g = new QGridLayout;
    edEmissao = new QDateEdit(pnPrincipal);
    edEmissao->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    edEmissao->setCalendarPopup(true);
    edEmissao->setDate(agora().date());
    edFornecedor = new QLineEdit(pnPrincipal);
    btBuscaFornecedor = botao(pnPrincipal, QStringLiteral("..."), "btBuscaFornecedor");
    lbFornecedor = new QLabel(pnPrincipal);
    edConta = new QLineEdit(pnPrincipal);
    btBuscaConta = botao(pnPrincipal, QStringLiteral("..."), "btBuscaConta");
    lbConta = new QLabel(pnPrincipal);
    edNota = new QLineEdit(pnPrincipal);
    edHistorico = new QLineEdit(pnPrincipal);
    // The same limit of 150 that LeParcelas applies to the description typed in the grid.
    edHistorico->setMaxLength(150);
    cbEspecie = combo(pnPrincipal, TextosEspecie(), "cbEspecie");
    edQuantidade = new QSpinBox(pnPrincipal);
    edQuantidade->setRange(1, 999);
    edValor = new QLineEdit(pnPrincipal);
    edValor->setObjectName(QStringLiteral("edValor"));
    btGerar = botao(pnPrincipal, QStringLiteral("Gerar"), "btGerar");
    int l = 0;
    // Each call fills the next row of the layout, since l is captured by reference; the button and
    // the name label are optional.
    auto linha = [&](const QString &rotulo, QWidget *w, QWidget *b = nullptr, QWidget *lb = nullptr) {
        g->addWidget(new QLabel(rotulo, pnPrincipal), l, 0);
        g->addWidget(w, l, 1);
        if (b)
            g->addWidget(b, l, 2);
        if (lb)
            g->addWidget(lb, l, 3);
        ++l;
    };
    linha(QStringLiteral("Emissão"), edEmissao);
    linha(QStringLiteral("Fornecedor"), edFornecedor, btBuscaFornecedor, lbFornecedor);
    linha(QStringLiteral("Conta"), edConta, btBuscaConta, lbConta);
    linha(QStringLiteral("Nota"), edNota);
    linha(QStringLiteral("Histórico"), edHistorico);
    linha(QStringLiteral("Espécie"), cbEspecie);
    linha(QStringLiteral("Parcelas"), edQuantidade);
    linha(QStringLiteral("Valor"), edValor, btGerar);
    lay->addLayout(g);
    gdParcelas = new QTableWidget(0, 5, pnPrincipal);
    gdParcelas->setObjectName(QStringLiteral("gdParcelas"));
    gdParcelas->setHorizontalHeaderLabels({QStringLiteral("Vencimento"), QStringLiteral("Documento"), QStringLiteral("Espécie"),
                                           QStringLiteral("Valor"), QStringLiteral("Histórico")});
    lay->addWidget(gdParcelas, 1);
    lbTotal = new QLabel(QStringLiteral("Valor Total: "), pnPrincipal);
    lay->addWidget(lbTotal);
    btConfirma = novoBotao("btConfirma", QStringLiteral("Confirma"));
    btFechar = novoBotao("btFechar", QStringLiteral("Cancelar"));
    conecta(btGerar, this, &TfrmContasPagarInclusao::btGerarClick);
    conecta(btConfirma, this, &TfrmContasPagarInclusao::btConfirmaClick);
    connect(btFechar, &QPushButton::clicked, this, &QDialog::reject);
    connect(edFornecedor, &QLineEdit::editingFinished, this, [this] { guarded([this] { edFornecedorExit(); }); });
    connect(edConta, &QLineEdit::editingFinished, this, [this] { guarded([this] { edContaExit(); }); });
    connect(btBuscaFornecedor, &QPushButton::clicked, this, [this] {
        guarded([this] {
            // For a new bill the picker offers active suppliers only.
            if (const auto id = BuscaFornecedor(this, true)) {
                edFornecedor->setText(QString::number(*id));
                edFornecedorExit();
            }
        });
    });
    connect(btBuscaConta, &QPushButton::clicked, this, [this] {
        guarded([this] {
            if (const auto id = BuscaContaPagar(this)) {
                edConta->setText(QString::number(*id));
                edContaExit();
            }
        });
    });
    F2AbreBusca(teclas(), {{edFornecedor, btBuscaFornecedor}, {edConta, btBuscaConta}});
    // Each edit of a cell reads the whole grid back and refreshes the total. Changes made by
    // MostraParcelas itself are ignored through m_mostrando.
    connect(gdParcelas, &QTableWidget::itemChanged, this, [this] {
        if (m_mostrando)
            return;
        guarded([this] {
            LeParcelas();
            lbTotal->setText(QStringLiteral("Valor Total: ") + formataValor(TotalParcelas(cdsParcelas)));
        });
    });
}

void TfrmContasPagarInclusao::edFornecedorExit()
{
    saiCodigo(edFornecedor, lbFornecedor, cod_fornecedor, &NomeFornecedor);
}

void TfrmContasPagarInclusao::edContaExit()
{
    saiCodigo(edConta, lbConta, cod_conta, &NomeContaPagar);
}

// Rewrites the grid from cdsParcelas, replacing what was in it.
void TfrmContasPagarInclusao::MostraParcelas()
{
    // Setting an item emits itemChanged. Without this flag LeParcelas would run after the first
    // cell of a new row and read the other cells, which do not exist yet.
    m_mostrando = true;
    gdParcelas->setRowCount(cdsParcelas.size());
    const QStringList especies = TextosEspecie();
    for (int i = 0; i < cdsParcelas.size(); ++i) {
        const Parcela &p = cdsParcelas[i];
        gdParcelas->setItem(i, 0, new QTableWidgetItem(p.data_vencimento.toString(QStringLiteral("dd/MM/yyyy"))));
        gdParcelas->setItem(i, 1, new QTableWidgetItem(p.documento));
        gdParcelas->setItem(i, 2, new QTableWidgetItem(especies.value(p.especie)));
        // Written as a plain number with two decimals, the form in which LeParcelas reads the cell
        // back.
        gdParcelas->setItem(i, 3, new QTableWidgetItem(p.valor.toBr(2, false)));
        gdParcelas->setItem(i, 4, new QTableWidgetItem(p.descricao));
    }
    m_mostrando = false;
    lbTotal->setText(QStringLiteral("Valor Total: ") + formataValor(TotalParcelas(cdsParcelas)));
}

// Copies the grid into cdsParcelas. A date or kind that does not match leaves the instalment's
// previous value in place; document and description are cut to 20 and 150 characters.
void TfrmContasPagarInclusao::LeParcelas()
{
    const QStringList especies = TextosEspecie();
    for (int i = 0; i < cdsParcelas.size() && i < gdParcelas->rowCount(); ++i) {
        Parcela &p = cdsParcelas[i];
        const QDate d = QDate::fromString(gdParcelas->item(i, 0)->text(), QStringLiteral("dd/MM/yyyy"));
        if (d.isValid())
            p.data_vencimento = d;
        p.documento = gdParcelas->item(i, 1)->text().left(20);
        // The kind is typed as text and turned back into its code by its exact place in the list;
        // indexOf gives -1 for anything else.
        const int e = especies.indexOf(gdParcelas->item(i, 2)->text());
        if (e >= 0)
            p.especie = e;
        // The label names the instalment as the user counts it, from 1.
        p.valor = core::leMoeda(gdParcelas->item(i, 3)->text(), QStringLiteral("Valor da parcela %1").arg(i + 1));
        p.descricao = gdParcelas->item(i, 4)->text().left(150);
    }
}

// Generating again replaces the instalments and discards what was edited in the grid.
void TfrmContasPagarInclusao::btGerarClick()
{
    if (edQuantidade->value() <= 0)
        recusa(QStringLiteral("Quantidade de parcelas inválida!"), edQuantidade);
    // Rounded before the test, so 0.004 becomes 0.00 and is refused. The upper limit is
    // 99,999,999.99, the same as in the edit form.
    const Currency valor = valorDe(edValor).round2();
    if (valor <= Currency() || valor > Currency::fromCents(9999999999))
        recusa(QStringLiteral("Valor inválido!"), edValor);
    cdsParcelas = GeraParcelas(edQuantidade->value(), valor, edEmissao->date(), edNota->text().trimmed(),
                               cbEspecie->currentIndex(), edHistorico->text());
    MostraParcelas();
}

// Checks everything before the first write, so a refusal leaves the database unchanged and the
// form open with its data.
void TfrmContasPagarInclusao::btConfirmaClick()
{
    // The grid is read once more, so the checks and the insert work on what its cells hold now.
    LeParcelas();
    if (cdsParcelas.isEmpty())
        recusa(QStringLiteral("Não foi gerada nenhuma parcela!"), btGerar);
    if (cod_fornecedor <= 0)
        recusa(QStringLiteral("Não foi informado o fornecedor!"), edFornecedor);
    if (cod_conta <= 0)
        recusa(QStringLiteral("Não foi informada a conta!"), edConta);
    if (edNota->text().trimmed().isEmpty())
        recusa(QStringLiteral("Não foi informado o número da nota!"), edNota);
    const Currency valor = valorDe(edValor).round2();
    // Edited instalments must still add up to the bill. With 100.00 typed and 33.33, 33.33 and
    // 33.30 in the grid, the difference is -0.04 and the confirmation is refused. The same test
    // catches an amount changed after the instalments were generated.
    if (!(TotalParcelas(cdsParcelas) - valor).round2().isZero())
        recusa(QStringLiteral("O valor informado é diferente do total das parcelas!"), gdParcelas);
    ContaPagarNova conta;
    conta.id_empresa = RecProj().iEmp;
    conta.id_fornecedor = cod_fornecedor;
    conta.id_conta = cod_conta;
    conta.nota = edNota->text().trimmed().toInt();
    conta.id_usuario = id_usuario;
    conta.data = edEmissao->date().startOfDay();
    conta.valor_nota = valor;
    InsereParcelas(conexao(), conta, cdsParcelas);
    // An empty list is what reject() takes to mean that nothing is left unsaved.
    cdsParcelas.clear();
    accept();
}

// The Cancelar button ends here too, since QDialog::reject is virtual. The question is asked only
// while generated instalments are pending; any answer but yes keeps the form open.
void TfrmContasPagarInclusao::reject()
{
    if (!cdsParcelas.isEmpty()
        && !pergunta(QStringLiteral("As informações geradas ainda não foram lançadas. Gostaria de sair sem salvar?"),
                     QStringLiteral("Atenção"), MsgResult::No))
        return;
    TfrmModelo::reject();
}

// ---- edit of an open payable ----

TfrmControleContasPagarEditar::TfrmControleContasPagarEditar(QWidget *owner, int id_cpagar)
    : TfrmModeloCadastroSimples(owner, QStringLiteral("id_cpagar"), QStringLiteral("id_situacao"), id_cpagar, false, false,
                                false)
{
    setWindowTitle(QStringLiteral("Contas a Pagar - Alteração"));
    // The company is part of the condition, so an id belonging to another company loads no record.
    DefineCadastro(QStringLiteral("select * from cpagar where id_cpagar = :id_cpagar and id_empresa = :id_empresa"),
                   QStringLiteral("cpagar"), QStringLiteral("id_empresa"));
    auto *g = new QGridLayout(pnPrincipal);
    edData = novaDataEdit(pnPrincipal);
    edVencimento = novaDataEdit(pnPrincipal);
    edNota = new QLineEdit(pnPrincipal);
    edHistorico = new QLineEdit(pnPrincipal);
    edHistorico->setMaxLength(150);
    edDocumento = new QLineEdit(pnPrincipal);
    edDocumento->setMaxLength(20);
    edValor = new QDoubleSpinBox(pnPrincipal);
    edValor->setDecimals(2);
    // The range admits zero, so an amount of 0.00 is refused later, in qrCadastroBeforePost.
    edValor->setRange(0, 99999999.99);
    edValor->setButtonSymbols(QAbstractSpinBox::NoButtons);
    edFornecedor = new QLineEdit(pnPrincipal);
    lbFornecedor = new QLabel(pnPrincipal);
    edConta = new QLineEdit(pnPrincipal);
    lbConta = new QLabel(pnPrincipal);
    cbEspecie = combo(pnPrincipal, TextosEspecie(), "cbEspecie");
    // Each kind carries its code as item data, equal to its position in the list.
    for (int i = 0; i < cbEspecie->count(); ++i)
        cbEspecie->setItemData(i, i);
    int l = 0;
    auto linha = [&](const QString &rotulo, QWidget *w, QWidget *lb = nullptr) {
        g->addWidget(new QLabel(rotulo, pnPrincipal), l, 0);
        g->addWidget(w, l, 1);
        if (lb)
            g->addWidget(lb, l, 2);
        ++l;
    };
    linha(QStringLiteral("Data de Lançamento"), edData);
    linha(QStringLiteral("Nota"), edNota);
    linha(QStringLiteral("Histórico"), edHistorico);
    linha(QStringLiteral("Data de Vencimento"), edVencimento);
    linha(QStringLiteral("Documento"), edDocumento);
    linha(QStringLiteral("Valor"), edValor);
    linha(QStringLiteral("Fornecedor"), edFornecedor, lbFornecedor);
    linha(QStringLiteral("Conta"), edConta, lbConta);
    linha(QStringLiteral("Espécie"), cbEspecie);
    Vincula(edData, QStringLiteral("data"), QStringLiteral("Data de Lançamento"), true);
    Vincula(edNota, QStringLiteral("nota"), QStringLiteral("Nota"));
    Vincula(edHistorico, QStringLiteral("descricao"), QStringLiteral("Histórico"));
    Vincula(edVencimento, QStringLiteral("data_vencimento"), QStringLiteral("Data de Vencimento"), true);
    Vincula(edDocumento, QStringLiteral("documento"), QStringLiteral("Documento"));
    Vincula(edValor, QStringLiteral("valor"), QStringLiteral("Valor"), true);
    Vincula(edFornecedor, QStringLiteral("id_fornecedor"), QStringLiteral("Fornecedor"), true);
    Vincula(edConta, QStringLiteral("id_conta"), QStringLiteral("Conta"), true);
    Vincula(cbEspecie, QStringLiteral("especie"), QStringLiteral("Espécie"));
    // Fills the two names whenever the record's values are loaded. The lookups pass false for
    // avisa, as the user has not typed anything yet.
    connect(&qrCadastro, &RegistroTabela::valoresCarregados, this, [this] {
        QString n;
        NomeFornecedor(qrCadastro.asInt(QStringLiteral("id_fornecedor")), n, false);
        lbFornecedor->setText(n);
        // Cleared so that the supplier's name cannot end up in the account label when the second
        // lookup finds nothing.
        n.clear();
        NomeContaPagar(qrCadastro.asInt(QStringLiteral("id_conta")), n, false);
        lbConta->setText(n);
    });
    connect(edFornecedor, &QLineEdit::editingFinished, this, [this] { guarded([this] { edFornecedorExit(); }); });
    connect(edConta, &QLineEdit::editingFinished, this, [this] { guarded([this] { edContaExit(); }); });
    teclas()->enterComoTab = true;
}

// Puts the record into edit as soon as the form appears, so the user does not have to ask for it.
// A record that was not found stays out of edit, and showing the form again does not restart an
// edit in progress.
void TfrmControleContasPagarEditar::showEvent(QShowEvent *ev)
{
    TfrmModeloCadastroSimples::showEvent(ev);
    if (!qrCadastro.editando() && !qrCadastro.isEmpty()) {
        qrCadastro.edit();
        ValidaBotoes();
    }
}

// A changed code is refused when empty or not found; the field goes back to the stored one.
void TfrmControleContasPagarEditar::TrocaCodigo(QLineEdit *ed, QLabel *lb, const QString &coluna, const QString &vazio,
                                                bool (*nome)(int, QString &, bool))
{
    if (!qrCadastro.editando())
        return;
    const QString anterior = qrCadastro.asString(coluna);
    const QString t = ed->text().trimmed();
    // editingFinished comes on Enter and also when focus leaves, often with nothing changed; an
    // equal code ends here without a lookup.
    if (t == anterior)
        return;
    if (t.isEmpty()) {
        // The stored code is put back before recusa, because the refusal leaves the method and
        // nothing after it runs.
        ed->setText(anterior);
        recusa(vazio, ed);
    }
    QString n;
    // The lookup is called with avisa set, so here only the field is restored and the operation
    // abandoned, with no second message.
    if (!nome(t.toInt(), n, true)) {
        ed->setText(anterior);
        throw Abort();
    }
    // The record changes only once the code has been found, so it keeps its earlier code after a
    // refusal.
    qrCadastro.setValue(coluna, t.toInt());
    lb->setText(n);
}

void TfrmControleContasPagarEditar::edFornecedorExit()
{
    TrocaCodigo(edFornecedor, lbFornecedor, QStringLiteral("id_fornecedor"), QStringLiteral("É necessário informar um fornecedor!"),
                &NomeFornecedor);
}

void TfrmControleContasPagarEditar::edContaExit()
{
    TrocaCodigo(edConta, lbConta, QStringLiteral("id_conta"), QStringLiteral("É necessário informar uma conta!"), &NomeContaPagar);
}

// Last checks before the record is written; a refusal leaves by exception, and btSalvarClick's
// transaction is then undone.
void TfrmControleContasPagarEditar::qrCadastroBeforePost()
{
    TfrmModeloCadastroSimples::qrCadastroBeforePost();
    const QVariant v = qrCadastro.value(QStringLiteral("valor"));
    // The value may be held as a Currency or in another form; the latter is converted through its
    // text.
    const Currency valor = v.userType() == qMetaTypeId<Currency>() ? v.value<Currency>() : Currency::fromString(v.toString());
    if (valor <= Currency())
        recusa(QStringLiteral("Valor inválido!"), edValor);
    // Only the date part of the entry is compared, so a payable entered at 15:00 and due the same
    // day is accepted.
    if (qrCadastro.value(QStringLiteral("data")).toDateTime().date()
        > qrCadastro.value(QStringLiteral("data_vencimento")).toDate())
        recusa(QStringLiteral("A data de vencimento não pode ser inferior à data do lançamento da conta!"), edVencimento);
    // Paid or cancelled at another terminal since it was opened: nothing is written.
    const Result r = conexao().exec(QStringLiteral("select id_situacao from cpagar where id_cpagar = :id and id_empresa = :emp "
                                                   "for update"),
                                    Params{{QStringLiteral("id"), idTabela()}, {QStringLiteral("emp"), RecProj().iEmp}});
    // A row that no longer exists is refused in the same way as one that is not open.
    if (r.isEmpty() || r.field(0, 0).asInt() != 4)
        recusa(QStringLiteral("Não é possível editar conta paga!"));
}

void TfrmControleContasPagarEditar::btSalvarClick()
{
    if (!qrCadastro.editando())
        return;
    // The transaction has to enclose both the check and the write: the row locked by "for update"
    // in qrCadastroBeforePost stays locked until it ends, so another terminal cannot pay or cancel
    // the payable in between. On an exception accept() is not reached and the form stays open.
    conexao().transaction([this] { TfrmModeloCadastroSimples::btSalvarClick(); });
    accept();
}

// Drops the edit first and then closes, since this form has no browsing state to return to.
void TfrmControleContasPagarEditar::btCancelarClick()
{
    TfrmModeloCadastroSimples::btCancelarClick();
    reject();
}

} // namespace registers
