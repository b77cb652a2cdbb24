#pragma once
// A month of sales with known figures, March 2026, written as the closings write their rows: two companies
// and seven cash sessions (company 1: one opened at 00:00 of the 1st, one across midnight, one opened at 00:00
// of April; company 2: two), sales on every road (table, comanda, delivery, counter, checkout; one opened at
// 00:00 of April), a comanda with an advance in one session and the rest in another, a table with an advance
// in its own session, an open table with an advance, a sale cancelled after its closing and one before,
// cancelled items, a sale on credit account received later, supplies and withdrawals, payables, stock in two
// sectors with movements at the month's edges and manual customer-account movements. The data lives in the
// structures below, from which the tests compute what each report must show.
#include "backoffice/Telas.h"
#include "core/Currency.h"
#include "core/Database.h"
#include "core/RegistroTelas.h"
#include "testsupport/forms_apoio.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QStringList>

#include <algorithm>

namespace mes {

using core::Currency;
using core::Quantity;

inline Currency R(const char *t) { return Currency::fromString(QString::fromLatin1(t)); }
inline Quantity Q(const char *t) { return Quantity::fromString(QString::fromLatin1(t)); }
// "2026-03-31T23:59:59.500"
inline QDateTime T(const char *t) { return QDateTime::fromString(QString::fromLatin1(t), Qt::ISODateWithMs); }

enum : int { MARIA = 10, JOAO = 11, CARLOS = 13 };
enum : int { DINHEIRO = 1, CARTAO = 2, CHEQUE = 3, CREDIARIO = 4 };

inline QString nomeUsuario(int id)
{
    return id == MARIA ? QStringLiteral("MARIA") : id == JOAO ? QStringLiteral("JOAO GARCOM") : QStringLiteral("CARLOS ENTREGADOR");
}

// The month and its edges.
inline QDateTime inicioMes() { return T("2026-03-01T00:00:00"); }
inline QDateTime fimMes() { return T("2026-04-01T00:00:00"); }
inline bool noMes(const QDateTime &d) { return d.isValid() && d >= inicioMes() && d < fimMes(); }

struct Produto {
    int id, emp;
    QString codigo, nome;
    int categoria;
    Currency custo, preco;
    QList<QPair<int, Quantity>> setores; // sector, balance
};

// A 13-digit bar code and a 60-character name.
inline const QString &nomeLongo()
{
    static const QString n = QStringLiteral("PIZZA GRANDE DE CALABRESA COM CEBOLA AZEITONA E QUEIJO EXTRA");
    return n;
}

inline QList<Produto> produtos()
{
    return {{1, 1, QStringLiteral("7891234567890"), QStringLiteral("REFRIGERANTE LATA"), 1, R("2"), R("5"), {{1, Q("10")}, {2, Q("5")}}},
            {2, 1, QStringLiteral("7890000000017"), nomeLongo(), 2, R("18"), R("45"), {{1, Q("3")}}},
            {3, 1, QStringLiteral("X01"), QStringLiteral("X-BURGER"), 2, R("8"), R("20"), {}},
            {4, 1, QStringLiteral("B01"), QStringLiteral("BATATA FRITA"), 2, R("3"), R("12"), {{2, Q("7")}}},
            {1, 2, QStringLiteral("O01"), QStringLiteral("PRATO DA FILIAL"), 3, R("20"), R("63"), {}}};
}

inline Produto produto(int id, int emp = 1)
{
    for (const Produto &p : produtos())
        if (p.id == id && p.emp == emp)
            return p;
    return {};
}

struct Item {
    int produto;
    Quantity qtd;
    Currency unitario;
    int sit = 4;
    int garcom = 0;
    Currency total() const { return (qtd * unitario).round2(); }
    bool ativo() const { return sit == 4; }
};

struct Pagamento {
    int caixa;
    int forma;
    Currency valor;
    QDateTime momento;
    bool antecipado = false;
};

struct Sessao {
    int id, emp;
    QDateTime abertura, fechamento;
    Currency inicial;
};

inline QList<Sessao> sessoes()
{
    return {{1, 1, T("2026-03-01T00:00:00"), T("2026-03-01T14:00:00"), R("100")},
            {2, 1, T("2026-03-14T08:00:00"), T("2026-03-14T18:00:00"), R("50")},
            {3, 1, T("2026-03-14T18:00:00"), T("2026-03-15T02:00:00"), R("80")}, // across midnight
            {4, 1, T("2026-03-31T08:00:00"), QDateTime(), R("120")},
            {5, 1, T("2026-04-01T00:00:00"), QDateTime(), R("60")},
            {1, 2, T("2026-03-10T08:00:00"), T("2026-03-10T20:00:00"), R("30")},
            {2, 2, T("2026-03-20T08:00:00"), QDateTime(), R("40")}};
}

// A cash movement that is no sale receipt: supplies ('E' 'S'), other credits ('E' 'C', a receivable paid),
// withdrawals ('S' 'R') and other debits ('S' 'D').
struct MovimentoCaixa {
    int caixa, emp;
    char tipo, classe;
    int forma;
    Currency valor;
    QDateTime momento;
    QString obs;
};

inline QList<MovimentoCaixa> movimentosCaixa()
{
    return {{2, 1, 'S', 'D', DINHEIRO, R("5"), T("2026-03-14T12:00:00"), QStringLiteral("GAS")},
            {3, 1, 'E', 'C', DINHEIRO, R("10"), T("2026-03-14T19:00:00"), QStringLiteral("OUTRO CREDITO")},
            {4, 1, 'E', 'S', DINHEIRO, R("25"), T("2026-03-31T09:00:00"), QStringLiteral("TROCO")},
            {4, 1, 'E', 'C', DINHEIRO, R("57"), T("2026-03-31T20:00:00"), QStringLiteral("RECEBIMENTO FIADO VENDA 5")},
            {4, 1, 'S', 'R', DINHEIRO, R("15"), T("2026-03-31T22:00:00"), QStringLiteral("SANGRIA")}};
}

struct Venda {
    int id, emp;
    char tipo;
    QDateTime abertura;
    int sit; // 1 closed, 2 cancelled, 8 open
    QDateTime fechamento; // invalid: never closed
    Currency servico, couvertF, couvertM;
    int usuario = MARIA, entregador = 0, cliente = 0, mesa = 0, comanda = 0;
    QList<Item> itens;
    QList<Pagamento> pagamentos;
    QDateTime cancelamento;
    QString fiscal;            // the NFC-e/SAT type of a sale with a fiscal document
    bool cancelouFiscal = false; // the fiscal document was cancelled with its key

    Currency itensAtivos() const
    {
        Currency t;
        for (const Item &i : itens)
            if (i.ativo())
                t += i.total();
        return t;
    }
    Currency couvert() const { return couvertF + couvertM; }
    Currency acrescimo() const { return servico + couvert(); }
    Currency total() const { return itensAtivos() + acrescimo(); }
    bool fechou() const { return fechamento.isValid(); }
    // The session the closing was made in: the one that holds the last receipt.
    int caixaFechamento() const
    {
        int caixa = 0;
        QDateTime ultimo;
        for (const Pagamento &p : pagamentos)
            if (!ultimo.isValid() || p.momento >= ultimo) {
                ultimo = p.momento;
                caixa = p.caixa;
            }
        return caixa;
    }
    // A receipt tied to the closing: the closing links its own entries and every advance, whatever session
    // received it.
    bool vinculado(const Pagamento &) const { return fechou(); }
    // The closing of the sale still stands (a cancelled sale's closing is cancelled with it).
    bool fechamentoValido() const { return fechou() && sit == 1; }
    QDateTime criacao() const { return abertura; }
    // The session the sale was opened in: the one of its first receipt (session 4 of company 1 without one).
    int caixaAbertura() const { return pagamentos.isEmpty() ? (emp == 1 ? 4 : 0) : pagamentos.first().caixa; }
};

inline QList<Venda> vendas()
{
    QList<Venda> v;
    // Table opened at 00:00 of the 1st: couverts, a cancelled item, the long-named product, paid in cash.
    Venda v1{1, 1, 'M', T("2026-03-01T00:00:00"), 1, T("2026-03-01T01:00:00"), R("7.50"), R("3"), R("4")};
    v1.mesa = 7;
    v1.itens = {{1, Q("2"), R("5"), 4, JOAO}, {3, Q("1"), R("20"), 4, JOAO}, {4, Q("1"), R("12"), 2, JOAO}, {2, Q("1"), R("45"), 4, JOAO}};
    v1.pagamentos = {{1, DINHEIRO, R("89.50"), T("2026-03-01T01:00:00")}};
    v1.fiscal = QStringLiteral("NFCE");
    v << v1;
    // Counter sale opened in February, closed at 00:00 of the 1st.
    Venda v10{10, 1, 'B', T("2026-02-28T23:59:59"), 1, T("2026-03-01T00:00:00"), R("1"), {}, {}};
    v10.itens = {{3, Q("1"), R("20")}};
    v10.pagamentos = {{1, DINHEIRO, R("21"), T("2026-03-01T00:00:00")}};
    v << v10;
    // Counter sale closed, then cancelled with its NFC-e: its receipt reversed.
    Venda v4{4, 1, 'B', T("2026-03-14T10:00:00"), 2, T("2026-03-14T10:05:00"), R("2"), {}, {}};
    v4.itens = {{1, Q("2"), R("5")}, {4, Q("1"), R("8")}};
    v4.pagamentos = {{2, DINHEIRO, R("20"), T("2026-03-14T10:05:00")}};
    v4.cancelamento = T("2026-03-14T11:00:00");
    v4.fiscal = QStringLiteral("NFCE");
    v4.cancelouFiscal = false; // its NFC-e stays: only the sale tells it is no sale
    v << v4;
    // Comanda: an advance in the day session, the rest after midnight in the night session; a cancelled item.
    Venda v2{2, 1, 'C', T("2026-03-14T16:00:00"), 1, T("2026-03-15T00:30:00"), R("4.95"), {}, {}};
    v2.usuario = JOAO;
    v2.comanda = 9;
    v2.itens = {{3, Q("2"), R("20"), 4, JOAO}, {1, Q("3"), R("5"), 4, JOAO}, {4, Q("1"), R("12"), 2, JOAO}};
    v2.pagamentos = {{2, DINHEIRO, R("20"), T("2026-03-14T17:00:00"), true}, {3, CARTAO, R("39.95"), T("2026-03-15T00:30:00")}};
    v << v2;
    // Delivery with its courier and fee, closed after midnight.
    Venda v3{3, 1, 'D', T("2026-03-14T23:00:00"), 1, T("2026-03-15T00:10:00"), R("6"), {}, {}};
    v3.entregador = CARLOS;
    v3.cliente = 2;
    v3.itens = {{4, Q("2"), R("12")}};
    v3.pagamentos = {{3, CHEQUE, R("30"), T("2026-03-15T00:10:00")}};
    v3.fiscal = QStringLiteral("SAT");
    v << v3;
    // Checkout sale on credit account, received in cash the same evening.
    Venda v5{5, 1, 'P', T("2026-03-31T12:00:00"), 1, T("2026-03-31T12:02:00"), {}, {}, {}};
    v5.cliente = 1;
    v5.itens = {{2, Q("1"), R("45")}, {1, Q("2"), R("6")}};
    v5.pagamentos = {{4, CREDIARIO, R("57"), T("2026-03-31T12:02:00")}};
    v << v5;
    // Comanda cancelled before its closing, opened in session 4.
    Venda v9{9, 1, 'C', T("2026-03-31T13:00:00"), 2, QDateTime(), {}, {}, {}};
    v9.comanda = 12;
    v9.itens = {{1, Q("2"), R("5")}};
    v9.cancelamento = T("2026-03-31T13:30:00");
    v << v9;
    // Table with an advance in its own session, closed by card half a second before midnight.
    Venda v6{6, 1, 'M', T("2026-03-31T19:00:00"), 1, T("2026-03-31T23:59:59.500"), R("6"), {}, {}};
    v6.mesa = 8;
    v6.itens = {{3, Q("3"), R("20"), 4, JOAO}, {1, Q("1"), R("4"), 4, JOAO}};
    v6.pagamentos = {{4, DINHEIRO, R("30"), T("2026-03-31T20:30:00"), true}, {4, CARTAO, R("40"), T("2026-03-31T23:59:59.500")}};
    v6.fiscal = QStringLiteral("NFCE");
    v << v6;
    // Open table with an advance.
    Venda v8{8, 1, 'M', T("2026-03-31T21:00:00"), 8, QDateTime(), R("2"), {}, {}};
    v8.mesa = 9;
    v8.itens = {{3, Q("1"), R("20"), 4, JOAO}};
    v8.pagamentos = {{4, DINHEIRO, R("10"), T("2026-03-31T21:30:00"), true}};
    v << v8;
    // Counter sale closed at 00:00 of April.
    Venda v7{7, 1, 'B', T("2026-03-31T23:50:00"), 1, T("2026-04-01T00:00:00"), R("1.50"), {}, {}};
    v7.itens = {{1, Q("3"), R("5")}};
    v7.pagamentos = {{5, DINHEIRO, R("16.50"), T("2026-04-01T00:00:00")}};
    v << v7;
    // Counter sale opened at 00:00 of April: April's in every report.
    Venda v11{11, 1, 'B', T("2026-04-01T00:00:00"), 1, T("2026-04-01T00:00:30"), {}, {}, {}};
    v11.itens = {{3, Q("1"), R("20")}};
    v11.pagamentos = {{5, DINHEIRO, R("20"), T("2026-04-01T00:00:30")}};
    v << v11;
    // The other company.
    Venda w1{1, 2, 'M', T("2026-03-10T12:00:00"), 1, T("2026-03-10T13:00:00"), R("7"), {}, {}};
    w1.itens = {{1, Q("1"), R("63")}};
    w1.pagamentos = {{1, DINHEIRO, R("70"), T("2026-03-10T13:00:00")}};
    v << w1;
    Venda w2{2, 2, 'B', T("2026-03-20T09:00:00"), 1, T("2026-03-20T09:10:00"), {}, {}, {}};
    w2.itens = {{1, Q("1"), R("20")}};
    w2.pagamentos = {{2, DINHEIRO, R("20"), T("2026-03-20T09:10:00")}};
    v << w2;
    return v;
}

// Manual customer-account movements (and one generated), by the month's edges.
struct MovimentoConta {
    int cliente;
    char tipo;
    Currency valor;
    QDateTime momento;
    bool manual = true;
};
inline QList<MovimentoConta> movimentosConta()
{
    return {{1, 'E', R("30"), T("2026-03-01T00:00:00")},
            {1, 'S', R("10"), T("2026-04-01T00:00:00")},
            {1, 'E', R("5"), T("2026-03-31T23:59:59.500")},
            {1, 'E', R("99"), T("2026-03-20T10:00:00"), false},
            {2, 'S', R("7"), T("2026-02-28T23:59:59")}};
}

// Stock movements of the products by the month's edges.
struct MovimentoEstoque {
    int produto;
    char tipo;
    Quantity qtd;
    QDateTime momento;
};
inline QList<MovimentoEstoque> movimentosEstoque()
{
    return {{1, 'E', Q("10"), T("2026-03-01T00:00:00")},
            {1, 'S', Q("2"), T("2026-03-31T23:59:59.500")},
            {3, 'S', Q("1"), T("2026-04-01T00:00:00")},
            {2, 'E', Q("4"), T("2026-02-28T23:59:59")}};
}

// Paid payables (status 7) of company 1: created on `data`, paid on `pagamento`.
struct Conta {
    Currency valor;
    QDateTime data, pagamento;
};
inline QList<Conta> contasPagas()
{
    return {{R("12"), T("2026-03-10T00:00:00"), T("2026-03-10T15:00:00")}, {R("8"), T("2026-04-01T00:00:00"), T("2026-04-01T00:00:00")}};
}

// ---- writing the month ----

inline QString sq(const QString &s) { return QLatin1Char('\'') + QString(s).replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\''); }
inline QString sq(const char *s) { return sq(QString::fromUtf8(s)); }
inline QString sq(const QDateTime &d)
{
    return d.isValid() ? sq(d.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"))) : QStringLiteral("null");
}
inline QString sqHora(const QDateTime &d) { return d.isValid() ? sq(d.time().toString(QStringLiteral("HH:mm:ss"))) : QStringLiteral("null"); }
inline QString sq(Currency c) { return c.toSql(); }
inline QString sq(Quantity q) { return q.toSql(); }
inline QString sq(int i) { return i ? QString::number(i) : QStringLiteral("null"); }
inline QString sq(bool b) { return b ? QStringLiteral("true") : QStringLiteral("false"); }
inline QString n(int i) { return QString::number(i); }
inline QString ch(char c) { return sq(QString(QLatin1Char(c))); }
inline QString nulo() { return QStringLiteral("null"); }
// "insert into tabela (colunas) values (v1, v2, ...);"
inline QString insere(const char *tabela, const char *colunas, const QStringList &valores)
{
    return QStringLiteral("insert into %1 (%2) values (%3);")
        .arg(QLatin1String(tabela), QLatin1String(colunas), valores.join(QStringLiteral(", ")));
}

inline void semeia()
{
    auto &db = apoio::db();
    db.execRaw(QStringLiteral(
        "truncate table venda, vendaitem, caixa, caixaitem, encerravenda, encerravendaitem, trocogarcom, "
        "venda_pag_antecipado, devolucaoitem, cpagar, creceber, clientes, categoria, materiais, fornecedor, "
        "setor_estoque, setor_estoque_material, movimentoestoque, movimentocontacliente, formapgto, mesa, unidades cascade"));
    apoio::limpa();
    apoio::insereEmpresa(2, QStringLiteral("FILIAL"));
    const QStringList direitos{QStringLiteral("b_permite_relatorios"), QStringLiteral("b_acesso_caixa"),
                               QStringLiteral("b_permite_visualizar_todos_caixas")};
    apoio::insere({MARIA, nomeUsuario(MARIA), QStringLiteral("MARIA"), QStringLiteral("segredo1"), true, 4, false, direitos});
    apoio::insere({JOAO, nomeUsuario(JOAO), QStringLiteral("JOAO"), QStringLiteral("segredo1")});
    apoio::insere({CARLOS, nomeUsuario(CARLOS), QStringLiteral("CARLOS"), QStringLiteral("segredo1")});
    apoio::sessao(MARIA, nomeUsuario(MARIA), QStringLiteral("MARIA"));
    QString sql = QStringLiteral(
        "insert into categoria (cat_001, emp_001, cat_002) values (1, 1, 'BEBIDAS'), (2, 1, 'LANCHES'), (3, 2, 'PRATOS');"
        "insert into unidades (uni_001, emp_001, uni_002, uni_003) values (1, 1, 'UNIDADE', 'UN'), (1, 2, 'UNIDADE', 'UN');"
        "insert into setor_estoque (id_setor, id_empresa, descricao) values (1, 1, 'COZINHA'), (2, 1, 'BAR');"
        "insert into clientes (cli_001, emp_001, cli_002, sit_001) values (1, 1, 'ANA CLIENTE', 4), (2, 1, 'BRUNO CLIENTE', 4);"
        "insert into mesa (mes_001, emp_001, mes_002) values (7, 1, 'MESA 07'), (8, 1, 'MESA 08'), (9, 1, 'MESA 09');");
    for (int emp : {1, 2})
        sql += QStringLiteral("insert into formapgto (for_001, emp_001, for_002, sfi_codigo, b_fiado) values "
                              "(1, %1, 'DINHEIRO', 1, false), (2, %1, 'CARTAO CREDITO', 3, false), "
                              "(3, %1, 'CHEQUE', 2, false), (4, %1, 'CREDIARIO', 5, true);")
                   .arg(emp);
    for (const Produto &p : produtos()) {
        sql += insere("materiais", "mat_001, emp_001, mat_003, mat_004, mat_008, mat_012, cat_001, uni_001, id_setor, sit_001",
                      {n(p.id), n(p.emp), sq(p.nome), sq(p.codigo), sq(p.preco), sq(p.custo), n(p.categoria), n(1), n(1), n(4)});
        for (const auto &[setor, qtd] : p.setores)
            sql += insere("setor_estoque_material", "id_material, id_setor, id_empresa, quantidade", {n(p.id), n(setor), n(p.emp), sq(qtd)});
    }
    // The cash entries of every session, numbered in the order they happened (entry 1 is the opening).
    struct Entrada {
        int caixa, emp;
        QDateTime momento;
        QStringList valores; // tipo_movimento, valor, id_formapgto, id_venda, item_encerravenda, id_encerravenda, classificacao, antecipado
        QString antecipado;  // an advance payment's row, less the number of its entry
    };
    QList<Entrada> entradas;
    for (const Sessao &s : sessoes()) {
        sql += insere("caixa",
                      "id_caixa, id_empresa, data_abertura, hora_abertura, valor_inicial, id_usuario, id_situacao, terminal, "
                      "data_fechamento, hora_fechamento",
                      {n(s.id), n(s.emp), sq(s.abertura), sqHora(s.abertura), sq(s.inicial), n(MARIA), n(s.fechamento.isValid() ? 1 : 4),
                       sq("CAIXA1"), sq(s.fechamento), sqHora(s.fechamento)});
        entradas << Entrada{s.id, s.emp, s.abertura, {ch('E'), sq(s.inicial), nulo(), nulo(), nulo(), nulo(), nulo(), sq(false)}, QString()};
    }
    for (const MovimentoCaixa &m : movimentosCaixa())
        entradas << Entrada{m.caixa, m.emp, m.momento, {ch(m.tipo), sq(m.valor), n(m.forma), nulo(), nulo(), nulo(), ch(m.classe), sq(false)}, QString()};
    int cupom = 100;
    for (const Venda &v : vendas()) {
        const Currency total = v.total();
        const bool fiscal = !v.fiscal.isEmpty();
        sql += insere("venda",
                      "ven_001, emp_001, ven_004, dat_001_1, ven_007, ven_008, ven_009, total_venda, ven_024, ven_025, ven_026, ven_029, "
                      "sit_001, usu_001_1, usu_001_2, usu_001_3, dat_001_3, cli_001, id_entregador, valor_couvert_f, valor_couvert_m, "
                      "tipofiscal, ven_038, ven_037, ven_034, numero_cupom, id_caixa_abertura, b_taxa_entrega",
                      {n(v.id), n(v.emp), sq(v.abertura), sq(v.abertura), n(0), sq(v.acrescimo()), sq(total),
                       v.sit == 8 ? nulo() : sq(total), ch(v.tipo), sq(v.mesa), sq(v.comanda), n(v.id), n(v.sit), n(v.usuario),
                       n(v.usuario), v.cancelamento.isValid() ? n(MARIA) : nulo(), sq(v.cancelamento), sq(v.cliente), sq(v.entregador),
                       sq(v.couvertF), sq(v.couvertM), fiscal ? sq(v.fiscal) : nulo(),
                       fiscal ? sq(QStringLiteral("K%1-%2").arg(v.emp).arg(v.id)) : nulo(), fiscal ? sq(v.fechamento) : nulo(),
                       v.cancelouFiscal ? sq(QStringLiteral("C%1").arg(v.id)) : nulo(), fiscal ? n(++cupom) : nulo(),
                       sq(v.caixaAbertura()), sq(v.tipo == 'D')});
        for (int i = 0; i < v.itens.size(); ++i) {
            const Item &it = v.itens[i];
            sql += insere("vendaitem",
                          "emp_001, ven_001, ite_001, mat_001, ite_002, ite_003, ite_005, sit_001, gar_001, desconto, acrescimo, "
                          "data_hora_lancamento, id_usuario_cancelamento",
                          {n(v.emp), n(v.id), n(i + 1), n(it.produto), sq(it.qtd), sq(it.unitario), sq(it.total()), n(it.sit),
                           sq(it.garcom), n(0), n(0), sq(v.abertura), it.sit == 2 ? n(MARIA) : nulo()});
        }
        if (v.fechou()) {
            Currency fiado;
            for (const Pagamento &p : v.pagamentos)
                if (p.forma == CREDIARIO)
                    fiado += p.valor;
            sql += insere("encerravenda", "enc_001, emp_001, ven_001, enc_002, enc_003, for_001, sit_001, valor_fiado, id_caixa",
                          {n(v.id), n(v.emp), n(v.id), sq(v.fechamento), sq(total), n(v.pagamentos.first().forma), n(v.sit == 2 ? 2 : 1),
                           sq(fiado), n(v.caixaFechamento())});
        }
        for (int i = 0; i < v.pagamentos.size(); ++i) {
            const Pagamento &p = v.pagamentos[i];
            if (v.fechou())
                sql += insere("encerravendaitem", "enc_001, emp_001, ite_001, ite_002, ite_003, id_formapgto",
                              {n(v.id), n(v.emp), n(i + 1), sq(v.fechamento), sq(p.valor), n(p.forma)});
            const bool liga = v.vinculado(p);
            entradas << Entrada{p.caixa, v.emp, p.momento,
                                {ch('E'), sq(p.valor), n(p.forma), n(v.id), liga ? n(i + 1) : nulo(), liga ? n(v.id) : nulo(), ch('V'),
                                 sq(p.antecipado)},
                                p.antecipado ? QStringList{n(v.id), n(v.emp), n(p.forma), sq(p.valor), n(p.caixa), n(MARIA), sq(p.momento), n(4)}
                                                   .join(QStringLiteral(", "))
                                             : QString()};
            // A cancelled sale's receipts are reversed when it is cancelled.
            if (v.sit == 2 && v.fechou())
                entradas << Entrada{p.caixa, v.emp, v.cancelamento,
                                    {ch('S'), sq(p.valor), n(p.forma), n(v.id), n(i + 1), n(v.id), ch('E'), sq(false)}, QString()};
        }
    }
    // The credit-account sale's receivable, paid in cash on the evening of the 31st (the entry above).
    sql += QStringLiteral("insert into creceber (id_empresa, data, id_cliente, id_venda, valor, valor_pago, data_vencimento, "
                          "data_pagamento, id_situacao, documento) values "
                          "(1, '2026-03-31 12:02', 1, 5, 57, 57, '2026-04-30', '2026-03-31 20:00', 7, '1/1');");
    for (const Conta &c : contasPagas())
        sql += insere("cpagar", "id_empresa, valor, data, data_vencimento, data_pagamento, id_situacao",
                      {n(1), sq(c.valor), sq(c.data), sq(c.data), sq(c.pagamento), n(7)});
    for (const MovimentoConta &m : movimentosConta())
        sql += insere("movimentocontacliente", "id_empresa, id_cliente, id_usuario, valor, tipo_movimento, observacao, data, lancamento_manual",
                      {n(1), n(m.cliente), n(MARIA), sq(m.valor), ch(m.tipo), sq("AJUSTE"), sq(m.momento), sq(m.manual)});
    for (const MovimentoEstoque &m : movimentosEstoque())
        sql += insere("movimentoestoque", "id_empresa, id_material, quantidade, id_usuario, observacao, tipo_movimento, data, id_setor",
                      {n(1), n(m.produto), sq(m.qtd), n(MARIA), sq("MOVIMENTO"), ch(m.tipo), sq(m.momento), n(1)});
    std::stable_sort(entradas.begin(), entradas.end(), [](const Entrada &a, const Entrada &b) {
        if (a.emp != b.emp || a.caixa != b.caixa)
            return std::pair(a.emp, a.caixa) < std::pair(b.emp, b.caixa);
        return a.momento < b.momento;
    });
    QMap<QPair<int, int>, int> numero;
    for (const Entrada &e : entradas) {
        const int item = ++numero[{e.emp, e.caixa}];
        sql += insere("caixaitem",
                      "id_caixa, id_empresa, item, data, tipo_movimento, valor, id_formapgto, id_venda, item_encerravenda, "
                      "id_encerravenda, classificacao, antecipado",
                      QStringList{n(e.caixa), n(e.emp), n(item), sq(e.momento)} + e.valores);
        // The advance payment's row points at the very entry written for it.
        if (!e.antecipado.isEmpty())
            sql += insere("venda_pag_antecipado",
                          "id_venda, id_empresa, id_formapgto, valor, id_caixa, id_usuario, data_hora, id_situacao, id_caixaitem",
                          {e.antecipado, n(item)});
    }
    db.execRaw(sql);
    core::limpaRegistroTelas();
    backoffice::registraTelas();
}

} // namespace mes
