// Every screen the program registers, and the dialogs of theirs a shop meets first, open on a 1366x768
// screen with their frame inside the screen, at least at their layout's minimum size, and with no control
// cut by its parent, no caption cut and no two controls drawn over each other.
#include "app/Servicos.h"
#include "core/AjusteTela.h"
#include "core/AppContext.h"
#include "core/ConfiguracaoXML.h"
#include "core/Dialogs.h"
#include "core/Projeto.h"
#include "core/RegistroTelas.h"
#include "core/TecladoTouch.h"
#include "core/uConfirmacaoSenha.h"
#include "core/uDownload.h"
#include "core/uFuncoes.h"
#include "core/uFuncoesConfig.h"
#include "core/uMenu.h"
#include "backoffice/Telas.h"
#include "counter/Telas.h"
#include "counter/uObservacaoTouch.h"
#include "counter/uVendaComplementoTouch.h"
#include "counter/uVendabalcaotouchbalanca.h"
#include "counter/uVendaItemFracionadoTouch.h"
#include "delivery/ServicoIFood.h"
#include "delivery/Telas.h"
#include "delivery/uControleDeliveryDetalheVenda.h"
#include "fiscal/Telas.h"
#include "invoices/Telas.h"
#include "invoices/uDetalheNotaSaidaItem.h"
#include "registers/Telas.h"
#include "settings_print/ChavesConfiguracao.h"
#include "settings_print/Telas.h"
#include "tables/Telas.h"
#include "tables/uControleMesaItensAcoes.h"
#include "tables/uVendaTouchAbertura.h"
#include "tables/uVendaTouchInsercao.h"
#include "testsupport/forms_apoio.h"
#include "testsupport/ScriptedDialogs.h"

#include <QAbstractButton>
#include <QBoxLayout>
#include <QFontMetrics>
#include <QAbstractItemView>
#include <QTreeView>
#include <QTableView>
#include <QStyleOptionComboBox>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFormLayout>
#include <QHash>
#include <QImage>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScreen>
#include <QSet>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QToolButton>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>

namespace {

constexpr int USUARIO = 1, EMPRESA = 1, CAIXA = 7, VENDA = 900, VENDA_DELIVERY = 950;

// A screen of the table: its name, how it is created (nullptr when it refused to open), for the windows a
// screen opens what the user does on it to open them (each window opened is looked at too), and what the user
// types on it before it is looked at (a product code that fills a name).
struct CasoTela {
    QString nome;
    std::function<QDialog *(QWidget *dono)> cria;
    std::function<void(QDialog *tela)> abre = {};
    std::function<void(QDialog *tela)> age = {};
};

void registraTodasTelas()
{
    static bool feito = false;
    if (feito)
        return;
    feito = true;
    app::registraTelas();
}

// The arguments the ribbon opens a screen with (its first entry naming the class), the permission it
// checked already granted.
core::ArgumentosTela argumentosDoMenu(const QString &classe, QWidget *dono)
{
    core::ArgumentosTela a;
    for (const core::ItemMenu &i : core::itensMenu()) {
        if (i.tela != classe && i.telaAlternativa != classe)
            continue;
        a = i.args;
        if (i.permissao) {
            a.permissaoVerificada = QString::fromLatin1(i.permissao);
            a.usuarioPermissao = USUARIO;
        }
        break;
    }
    a.owner = dono;
    if (!a.lista.filtroWhere.isEmpty())
        a.lista.filtroWhere += QString::number(EMPRESA);
    return a;
}

void criaVendasFechadas();
int criaNotaSaida();

// What a screen opened by another screen needs: the sale it acts on, the setting it reads, no cash
// register open for the opening.
void preparaPara(const QString &classe, core::ArgumentosTela &a)
{
    if (classe == QLatin1String("TfrmControleMesaFechamento") || classe == QLatin1String("TfrmControleMesaPagamentoAntecipado")
        || classe == QLatin1String("TfrmPDVFechamento")) {
        a.numero = VENDA;
    } else if (classe == QLatin1String("TfrmControleDeliveryFechamento")) {
        a.numero = VENDA_DELIVERY;
    } else if (classe == QLatin1String("TfrmifoodPedidos")) {
        static delivery::ServicoIFood servico; // not configured: no order is fetched
        delivery::setServicoIFood(&servico);
    } else if (classe == QLatin1String("TfrmVendaBalcaoTouch")) {
        settings_print::chaves::CKBALCAOMODOTOUCH.gravar(true); // categories and products load in touch mode
    } else if (classe == QLatin1String("TFmAutopeso")) {
        settings_print::chaves::EDTPRODUTOBALANCA.gravar(QStringLiteral("1"));
    } else if (classe == QLatin1String("TfrmCaixaAberturaFechamento_F")) {
        // The closing of the open cash register, the fixture's table sale still open.
        apoio::db().execRaw(QStringLiteral("update empresas set b_permite_fechamento_caixa_venda_aberta = true"));
    } else if (classe == QLatin1String("TfrmCaixaAberturaFechamento")) {
        apoio::db().execRaw(QStringLiteral("delete from caixa"));
        core::RecProj().iIDCaixa = 0;
    } else if (classe == QLatin1String("TfrmTransferenciaestoque")) {
        // The products in stock in the first sector, to be transferred.
        apoio::db().execRaw(QStringLiteral(
            "insert into setor_estoque_material (id_material, id_setor, id_empresa, quantidade) "
            "select m.mat_001, (select min(id_setor) from setor_estoque where id_empresa = 1), 1, 10 from materiais m "
            "where m.emp_001 = 1 on conflict do nothing"));
    } else if (classe.startsWith(QLatin1String("TfrmGraficoVendas"))) {
        criaVendasFechadas(); // every chart draws, with a full legend
    }
}

std::vector<CasoTela> casos()
{
    registraTodasTelas();
    std::vector<CasoTela> l;
    for (const QString &classe : core::telasRegistradas())
        l.push_back({classe, [classe](QWidget *dono) {
                         core::ArgumentosTela a = argumentosDoMenu(classe, dono);
                         preparaPara(classe, a);
                         return core::criaTela(classe, a);
                     }});
    // The other ribbon entries of a screen, opened in another mode (cash closing, withdrawal, each report).
    QSet<QString> vistos;
    for (const core::ItemMenu &i : core::itensMenu()) {
        if (i.tela.isEmpty() || !core::telaDisponivel(i.tela))
            continue;
        const QString chave = i.tela + QLatin1Char('_') + (i.args.texto.isEmpty() ? QString::number(i.args.numero) : i.args.texto);
        if (vistos.contains(chave))
            continue;
        const bool primeira = !std::any_of(vistos.cbegin(), vistos.cend(),
                                           [&](const QString &v) { return v.startsWith(i.tela + QLatin1Char('_')); });
        vistos.insert(chave);
        if (primeira)
            continue; // the screen's own case above
        const core::ItemMenu item = i;
        l.push_back({chave, [item, chave](QWidget *dono) {
                         core::ArgumentosTela a = item.args;
                         a.owner = dono;
                         if (item.permissao) {
                             a.permissaoVerificada = QString::fromLatin1(item.permissao);
                             a.usuarioPermissao = USUARIO;
                         }
                         if (!a.lista.filtroWhere.isEmpty())
                             a.lista.filtroWhere += QString::number(EMPRESA);
                         preparaPara(chave, a);
                         return core::criaTela(item.tela, a);
                     }});
    }
    // Registered by the program's main(): the update download.
    l.push_back({QStringLiteral("TFrmDownload"), [](QWidget *dono) -> QDialog * {
                     return new core::TFrmDownload(dono, core::ServicosFabricante{}, QStringLiteral("2.70"));
                 }});
    // Dialogs the screens open.
    // The customer form on a customer of "Vila Mariana".
    l.push_back({QStringLiteral("TfrmDetalheCliente_VilaMariana"), [](QWidget *dono) {
                     core::ArgumentosTela a = argumentosDoMenu(QStringLiteral("TfrmDetalheCliente"), dono);
                     a.numero = 1;
                     return core::criaTela(QStringLiteral("TfrmDetalheCliente"), a);
                 }});
    // The touch screens' dialogs: the touch table map's item screen, the observation keyboard, the fractional
    // composer; the delivery desk's order editor on a new order.
    l.push_back({QStringLiteral("TfrmVendaTouchInsercao"), [](QWidget *dono) -> QDialog * {
                     return new tables::TfrmVendaTouchInsercao(dono, USUARIO, VENDA);
                 }});
    l.push_back({QStringLiteral("TfrmObservacaoTouch"), [](QWidget *dono) -> QDialog * {
                     return new counter::TfrmObservacaoTouch(dono, QStringLiteral("SEM CEBOLA"));
                 }});
    l.push_back({QStringLiteral("TfrmVendaItemFracionadoTouch"), [](QWidget *dono) -> QDialog * {
                     return new counter::TfrmVendaItemFracionadoTouch(dono, false, false, QStringLiteral("M"));
                 }});
    l.push_back({QStringLiteral("TfrmVendaComplementoTouch"), [](QWidget *dono) -> QDialog * {
                     auto *f = new counter::TfrmVendaComplementoTouch(dono, {});
                     f->iProduto = 1;
                     return f;
                 }});
    l.push_back({QStringLiteral("TfrmVendabalcaotouchbalanca"), [](QWidget *dono) -> QDialog * {
                     return new counter::TfrmVendabalcaotouchbalanca(dono, 1);
                 }});
    l.push_back({QStringLiteral("TfrmVendaTouchAbertura"), [](QWidget *dono) -> QDialog * {
                     return new tables::TfrmVendaTouchAbertura(dono, false, true, tables::TfrmVendaTouchAbertura::Abertura);
                 }});
    l.push_back({QStringLiteral("TfrmControleDeliveryDetalheVenda"), [](QWidget *dono) -> QDialog * {
                     return new delivery::TfrmControleDeliveryDetalheVenda(dono, 0, 1, QStringLiteral("D"), false);
                 }});
    // The table screen's item actions dialog in each of its modes.
    using Acoes = tables::TfrmControleMesaItensAcoes;
    const std::pair<const char *, int> modos[] = {{"Observacao", Acoes::Observacao}, {"Desconto", Acoes::Desconto},
                                                  {"Cancelamento", Acoes::Cancelamento}, {"Opcionais", Acoes::Opcionais},
                                                  {"Quantidade", Acoes::Quantidade}};
    for (const auto &[nome, modo] : modos)
        l.push_back({QStringLiteral("TfrmControleMesaItensAcoes_") + QLatin1String(nome), [modo = modo](QWidget *dono) -> QDialog * {
                         return new Acoes(dono, VENDA, USUARIO, modo, false, false);
                     }});
    // The outgoing invoice's item form on an item of CFOP 5102 (the descriptions of its codes show whole).
    l.push_back({QStringLiteral("TfrmDetalheNotaSaidaItem"), [](QWidget *dono) -> QDialog * {
                     const int nota = criaNotaSaida();
                     return new invoices::TfrmDetalheNotaSaidaItem(dono, nota, 1);
                 }});
    // Windows opened from inside other windows, as the user opens them.
    const auto comMenu = [](const QString &classe) {
        return [classe](QWidget *dono) {
            core::ArgumentosTela a = argumentosDoMenu(classe, dono);
            preparaPara(classe, a);
            return core::criaTela(classe, a);
        };
    };
    // The table map: the number of the open table and Enter open its item entry.
    l.push_back({QStringLiteral("TfrmControleMesa_Lancamento"), comMenu(QStringLiteral("TfrmControleMesa")), [](QDialog *tela) {
                     auto *numero = tela->findChild<QLineEdit *>(QStringLiteral("edMesa"));
                     ASSERT_NE(numero, nullptr);
                     numero->setText(QStringLiteral("1"));
                     Q_EMIT numero->returnPressed();
                 }});
    // The users list: "Novo" opens the user form.
    l.push_back({QStringLiteral("TfrmConsUsuarios_Detalhe"), comMenu(QStringLiteral("TfrmConsUsuarios")), [](QDialog *tela) {
                     auto *novo = tela->findChild<QPushButton *>(QStringLiteral("btNovo"));
                     ASSERT_NE(novo, nullptr);
                     novo->click();
                 }});
    // The settings screen: the cash printer's "Configurar" opens the printer set-up.
    l.push_back({QStringLiteral("TfrmConfiguracao_Impressora"), comMenu(QStringLiteral("TfrmConfiguracao")), [](QDialog *tela) {
                     auto *configurar = tela->findChild<QPushButton *>(QStringLiteral("btConfigurarCAIXA"));
                     ASSERT_NE(configurar, nullptr);
                     configurar->click();
                 }});
    // The categories list: "Novo" opens the category form.
    l.push_back({QStringLiteral("TfrmConsCategoria_Detalhe"), comMenu(QStringLiteral("TfrmConsCategoria")), [](QDialog *tela) {
                     auto *novo = tela->findChild<QPushButton *>(QStringLiteral("btNovo"));
                     ASSERT_NE(novo, nullptr);
                     novo->click();
                 }});
    // The outgoing invoices: "Alterar" opens the invoice's header, its CFOP's description and the customer's
    // address filled in.
    l.push_back({QStringLiteral("TfrmControleNotaFiscalSaida_Detalhe"), [](QWidget *dono) {
                     criaNotaSaida();
                     core::ArgumentosTela a = argumentosDoMenu(QStringLiteral("TfrmControleNotaFiscalSaida"), dono);
                     return core::criaTela(QStringLiteral("TfrmControleNotaFiscalSaida"), a);
                 },
                 [](QDialog *tela) {
                     auto *alterar = tela->findChild<QPushButton *>(QStringLiteral("btAlterar"));
                     ASSERT_NE(alterar, nullptr);
                     alterar->click();
                 }});
    // The stock transfer and the stock adjustment with a product typed: its name beside the code.
    l.push_back({QStringLiteral("TfrmTransferenciaestoque_Produto"), comMenu(QStringLiteral("TfrmTransferenciaestoque")), {},
                 [](QDialog *tela) {
                     auto *novo = tela->findChild<QPushButton *>(QStringLiteral("btNovo"));
                     auto *codigo = tela->findChild<QLineEdit *>(QStringLiteral("edCodigo"));
                     ASSERT_TRUE(novo && codigo);
                     novo->click();
                     codigo->setText(QStringLiteral("2"));
                 }});
    l.push_back({QStringLiteral("TfrmAjusteestoque_Produto"), comMenu(QStringLiteral("TfrmAjusteestoque")), {},
                 [](QDialog *tela) {
                     auto *novo = tela->findChild<QPushButton *>(QStringLiteral("btNovo"));
                     auto *codigo = tela->findChild<QLineEdit *>(QStringLiteral("edCodProduto"));
                     ASSERT_TRUE(novo && codigo);
                     novo->click();
                     codigo->setText(QStringLiteral("2"));
                     Q_EMIT codigo->editingFinished();
                 }});
    return l;
}

// Fixture rows: a user with every right, the company, an open cash register, a product, a customer in
// "Vila Mariana" and an open table sale with one item.
void criaDados()
{
    apoio::limpa();
    auto &db = apoio::db();
    db.execRaw(QStringLiteral(R"(
delete from vendaitem; delete from venda; delete from clientes; delete from bairro;
insert into bairro (bai_001, emp_001, bai_002, sit_001) values (1, 1, 'Vila Mariana', 4);
insert into clientes (cli_001, emp_001, cli_002, bai_001, cep_003, cep_004, cli_008, cidade_desc, sit_001)
  values (1, 1, 'MARIA DA SILVA', 1, 'Vila Mariana', 'RUA DOMINGOS DE MORAIS', '2564', 'SÃO PAULO', 4);
delete from materiais; delete from categoria;
insert into categoria (cat_001, emp_001, cat_002, sit_001) values (1, 1, 'PRATOS EXECUTIVOS', 4), (2, 1, 'BEBIDAS', 4);
insert into materiais (mat_001, emp_001, mat_003, mat_004, mat_008, sit_001, cat_001, b_venda_tamanho) values
  (1, 1, 'COMIDA POR QUILO', '1', 25.90, 4, 1, false), (2, 1, 'FILE A PARMEGIANA COM FRITAS', '2', 49.90, 4, 1, false),
  (3, 1, 'REFRIGERANTE LATA 350ML', '3', 6.50, 4, 2, false);
update empresas set emp_002 = 'RESTAURANTE BOM SABOR LTDA', emp_003 = 'BOM SABOR' where emp_001 = 1;
)"));
    QStringList direitos;
    const core::Result r = db.exec(QStringLiteral(
        "select column_name from information_schema.columns where table_name = 'usuarios' and data_type = 'boolean' "
        "and column_name like 'b\\_%'"));
    for (int i = 0; i < r.rowCount(); ++i)
        direitos << r.field(i, 0).asString();
    // The first day's user is "ADMINISTRADOR": a name that lists and grids show whole.
    apoio::insere({USUARIO, QStringLiteral("ADMINISTRADOR"), QStringLiteral("GERENTE"), QStringLiteral("ger"), true, 4, false,
                   direitos});
    // The tables of the map, table 1 holding the open sale.
    db.execRaw(QStringLiteral("delete from mesa; insert into mesa (mes_001, emp_001, mes_002, mes_003, sit_001) "
                              "select k, 1, 'MESA ' || k, k, 4 from generate_series(1, 12) k"));
    db.exec(QStringLiteral("insert into caixa (id_caixa, id_empresa, id_usuario, id_situacao, valor_inicial, terminal) "
                           "values (:c, :e, :u, 4, 0, :t)"),
            core::Params{{QStringLiteral("c"), CAIXA}, {QStringLiteral("e"), EMPRESA}, {QStringLiteral("u"), USUARIO},
                         {QStringLiteral("t"), core::NomeDoTerminal()}});
    db.exec(QStringLiteral("insert into venda (ven_001, ven_029, emp_001, ven_024, ven_025, sit_001, ven_015, cli_001, "
                           "ven_023, dat_001_1) values (:v, :v, :e, 'M', 1, 8, 0, 0, 'N', localtimestamp)"),
            core::Params{{QStringLiteral("v"), VENDA}, {QStringLiteral("e"), EMPRESA}});
    db.exec(QStringLiteral("insert into venda (ven_001, ven_029, emp_001, ven_024, sit_001, ven_015, cli_001, ven_023, "
                           "dat_001_1) values (:v, :v, :e, 'D', 1, 0, 1, 'N', localtimestamp)"),
            core::Params{{QStringLiteral("v"), VENDA_DELIVERY}, {QStringLiteral("e"), EMPRESA}});
    for (const int venda : {VENDA, VENDA_DELIVERY})
        db.exec(QStringLiteral("insert into vendaitem (emp_001, ven_001, ite_001, mat_001, ite_002, ite_003, ite_005, sit_001) "
                               "values (:e, :v, 1, 1, 1, 25.9, 25.9, 4)"),
                core::Params{{QStringLiteral("v"), venda}, {QStringLiteral("e"), EMPRESA}});
    apoio::sessao(USUARIO, QStringLiteral("Gerente"), QStringLiteral("GERENTE"), EMPRESA);
    core::RecProj().sEmp = QStringLiteral("RESTAURANTE BOM SABOR LTDA");
    core::RecProj().iIDCaixa = CAIXA;
    core::RecProj().sUsuarioCaixa = QStringLiteral("Gerente");
    core::RecProj().dCaixaDataAbertura = QDateTime::currentDateTime();
    core::RecProj().dCaixaHoraAbertura = core::RecProj().dCaixaDataAbertura;
}

// Twenty closed sales of this month, each of its own product with a long name, a customer and a service
// charge, booked in the cash register; closings, received and paid bills over this year's months.
void criaVendasFechadas()
{
    apoio::db().execRaw(QStringLiteral(R"(
delete from caixaitem; delete from encerravendaitem; delete from encerravenda; delete from cpagar; delete from creceber;
insert into usuarios (usu_001, usu_002, usu_003, sit_001) select 2, 'JOSE ENTREGADOR DOS SANTOS', 'JOSE', 4
  where not exists (select 1 from usuarios where usu_001 = 2);
insert into clientes (cli_001, emp_001, cli_002, sit_001)
  select 100 + k, 1, 'CLIENTE FREQUENTE NUMERO ' || k, 4 from generate_series(1, 20) k;
insert into materiais (mat_001, emp_001, mat_003, mat_004, mat_008, mat_012, sit_001, cat_001, b_venda_tamanho)
  select 100 + k, 1, 'PRATO DO DIA COM ACOMPANHAMENTOS ' || k, 'G' || k, 10 * k + 0.90, 2.5 * k, 4, 1, false
  from generate_series(1, 20) k;
insert into venda (ven_001, ven_029, emp_001, ven_024, sit_001, ven_004, ven_009, ven_008, cli_001, id_entregador, dat_001_1)
  select 1000 + k, 1000 + k, 1, case when k % 2 = 0 then 'B' else 'M' end, 1, date_trunc('day', localtimestamp),
         (10 * k + 0.90) * k, k, 100 + k, 2, date_trunc('day', localtimestamp)
  from generate_series(1, 20) k;
insert into vendaitem (emp_001, ven_001, ite_001, mat_001, ite_002, ite_003, ite_005, sit_001)
  select 1, 1000 + k, 1, 100 + k, k, 10 * k + 0.90, (10 * k + 0.90) * k, 4 from generate_series(1, 20) k;
insert into caixaitem (id_caixa, id_empresa, item, tipo_movimento, valor, classificacao, id_venda)
  select 7, 1, k, 'E', (10 * k + 0.90) * k, 'V', 1000 + k from generate_series(1, 20) k;
insert into encerravenda (enc_001, emp_001, ven_001, enc_002, enc_003, sit_001)
  select m, 1, 1000 + m, make_date(extract(year from localtimestamp)::int, m, 1) + time '12:00', 1000 * m + 0.5, 1
  from generate_series(1, extract(month from localtimestamp)::int) m;
insert into cpagar (id_empresa, data, valor, id_situacao)
  select 1, make_date(extract(year from localtimestamp)::int, m, 1) + time '12:00', 300 * m, 7
  from generate_series(1, extract(month from localtimestamp)::int) m;
)"));
}

// An outgoing invoice of one item of CFOP 5102, CST 00; its id.
int criaNotaSaida()
{
    auto &db = apoio::db();
    db.execRaw(QStringLiteral("delete from nota_saida_item; delete from nota_saida"));
    const int id = db.execRaw(QStringLiteral("insert into nota_saida (id_empresa, id_usuario, id_cliente, numero, cfop, id_situacao, "
                                             "data_emissao, finalidade, valor_total) values (1, 1, 1, 1, '5102', 0, current_date, 0, "
                                             "25.9) returning id_nota_saida"))
                       .field(0, 0)
                       .asInt();
    db.exec(QStringLiteral("insert into nota_saida_item (id_nota_saida, id_empresa, item, id_material, cst, csosn, cfop, quantidade, "
                           "valor_unitario, valor_total, cst_pis, cst_cofins, unidade) values (:id, 1, 1, 1, 0, 102, '5102', 1, "
                           "25.9, 25.9, 1, 1, 'UN')"),
            core::Params{{QStringLiteral("id"), id}});
    return id;
}

// The widget lies in a scroll area's contents (clipped on purpose).
bool emRolagem(const QWidget *w, const QWidget *janela)
{
    if (qobject_cast<const QAbstractScrollArea *>(w->parentWidget()))
        return true; // its scroll bars, corner and viewport
    for (const QWidget *p = w->parentWidget(); p && p != janela; p = p->parentWidget())
        if (auto *a = qobject_cast<const QAbstractScrollArea *>(p->parentWidget()); a && a->viewport() == p)
            return true;
    return false;
}

QString nomeDe(const QWidget *w)
{
    QString n = QString::fromLatin1(w->metaObject()->className());
    if (!w->objectName().isEmpty())
        n += QLatin1Char(' ') + w->objectName();
    if (auto *b = qobject_cast<const QAbstractButton *>(w))
        n += QStringLiteral(" \"") + b->text() + QLatin1Char('"');
    else if (auto *l = qobject_cast<const QLabel *>(w))
        n += QStringLiteral(" \"") + l->text() + QLatin1Char('"');
    return n;
}

bool controleFolha(const QWidget *w)
{
    return qobject_cast<const QLabel *>(w) || qobject_cast<const QAbstractButton *>(w) || qobject_cast<const QLineEdit *>(w)
        || qobject_cast<const QComboBox *>(w) || qobject_cast<const QAbstractSpinBox *>(w);
}

// The width a caption needs: its longest line (mnemonic "&" left out).
int larguraTexto(const QFontMetrics &fm, QString texto)
{
    texto.remove(QRegularExpression(QStringLiteral("&(?!&)")));
    int maior = 0;
    for (const QString &linha : texto.split(QLatin1Char('\n')))
        maior = std::max(maior, fm.horizontalAdvance(linha));
    return maior;
}

// Where a label's text stands, in its parent's coordinates.
QRect textoDoRotulo(const QLabel *l)
{
    const QRect c = l->contentsRect().adjusted(l->margin(), l->margin(), -l->margin(), -l->margin());
    QRect t = l->fontMetrics().boundingRect(c, int(l->alignment()), l->text());
    t &= c;
    return t.translated(l->pos());
}

// A form row's field shows something: a control, or a text.
bool temControle(QLayoutItem *campo)
{
    if (!campo)
        return false;
    if (QWidget *w = campo->widget()) {
        if (!w->isVisible())
            return false;
        if (auto *l = qobject_cast<QLabel *>(w))
            return !l->text().isEmpty() || !l->pixmap().isNull();
        return true;
    }
    if (QLayout *l = campo->layout()) {
        for (int i = 0; i < l->count(); ++i)
            if (temControle(l->itemAt(i)))
                return true;
    }
    return false;
}

// The part of a widget its painting covers (a style sheet's margin left out).
QRect areaPintada(QWidget *w)
{
    QImage img(w->size(), QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    w->render(&img, QPoint(), QRegion(), QWidget::DrawChildren);
    QRect r;
    for (int y = 0; y < img.height(); ++y) {
        const auto *linha = reinterpret_cast<const QRgb *>(img.constScanLine(y));
        for (int x = 0; x < img.width(); ++x)
            if (qAlpha(linha[x]) > 0)
                r |= QRect(x, y, 1, 1);
    }
    return r;
}

QStringList falhasDeAjuste(QDialog *janela)
{
    QStringList falhas;
    const QRect area = janela->screen()->availableGeometry();
    // The frame a window manager draws; with none that has a title bar (Xvfb, offscreen), the window must still
    // leave the room of a usual title bar and border above and around it, so that one taller than the screen less
    // its title bar, or placed with its title bar above the screen's top, is found here too.
    const bool semMoldura = janela->geometry().top() - janela->frameGeometry().top() < 10;
    const QRect moldura = semMoldura ? janela->geometry().adjusted(-4, -30, 4, 4) : janela->frameGeometry();
    const bool fora = !area.contains(moldura);
    if (fora)
        falhas << QStringLiteral("frame %1,%2 %3x%4 outside the screen %5x%6")
                      .arg(moldura.x()).arg(moldura.y()).arg(moldura.width()).arg(moldura.height())
                      .arg(area.width()).arg(area.height());
    // A maximised window covers the free area (a map of tables in a strip shows its cells cut); with no window
    // manager to draw it, a usual frame's room is left around it.
    if ((janela->windowState() & Qt::WindowMaximized)
        && (moldura.width() < area.width() - 8 - 16 || moldura.height() < area.height() - 34 - 16))
        falhas << QStringLiteral("maximised but %1x%2 on a %3x%4 screen")
                      .arg(moldura.width()).arg(moldura.height()).arg(area.width()).arg(area.height());
    // The title bar shows the whole title: its text in the title font, the icon and three buttons.
    if (!janela->windowTitle().isEmpty() && !janela->windowFlags().testFlag(Qt::FramelessWindowHint)) {
        QFont negrito = QApplication::font();
        negrito.setBold(true);
        const int precisa = QFontMetrics(negrito).horizontalAdvance(janela->windowTitle()) + 120;
        if (janela->width() < precisa && precisa <= area.width())
            falhas << QStringLiteral("title \"%1\" cut (%2 px for %3)").arg(janela->windowTitle()).arg(janela->width()).arg(precisa);
    }
    // The title names the screen: with none the window manager shows the program's name, which says nothing.
    if (!janela->windowFlags().testFlag(Qt::FramelessWindowHint)) {
        const QString titulo = janela->windowTitle().trimmed();
        if (titulo.isEmpty() || titulo.compare(QStringLiteral("Vantora"), Qt::CaseInsensitive) == 0)
            falhas << QStringLiteral("titled only \"Vantora\"");
    }
    if (QLayout *l = janela->layout()) {
        const QSize minimo = l->totalMinimumSize();
        const bool abaixo = janela->width() < minimo.width() || janela->height() < minimo.height();
        if (abaixo)
            falhas << QStringLiteral("%1x%2 below the layout's minimum %3x%4")
                          .arg(janela->width()).arg(janela->height()).arg(minimo.width()).arg(minimo.height());
        if (abaixo || fora) {
            const QSize limite = abaixo ? janela->size() : area.size() - QSize(8, 34);
            // The innermost controls that ask for more than the window has, to find what widens it.
            for (QWidget *w : janela->findChildren<QWidget *>()) {
                const QSize m = w->minimumSizeHint().expandedTo(w->minimumSize());
                if (m.width() <= limite.width() && m.height() <= limite.height())
                    continue;
                bool folha = true;
                for (QWidget *f : w->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
                    const QSize mf = f->minimumSizeHint().expandedTo(f->minimumSize());
                    folha = folha && mf.width() <= limite.width() && mf.height() <= limite.height();
                }
                if (folha)
                    falhas << QStringLiteral("  widened by %1 (%2x%3)").arg(nomeDe(w)).arg(m.width()).arg(m.height());
            }
        }
    }
    const QList<QWidget *> filhos = janela->findChildren<QWidget *>();
    for (QWidget *w : filhos) {
        if (!w->isVisible() || w->isWindow() || emRolagem(w, janela))
            continue;
        QWidget *p = w->parentWidget();
        if (!QRect(QPoint(0, 0), p->size()).adjusted(-1, -1, 1, 1).contains(w->geometry()))
            falhas << QStringLiteral("%1 cut by its parent %2").arg(nomeDe(w), nomeDe(p));
        // A button past the screen's edge cannot be pressed ("Sair" below the screen).
        if (qobject_cast<QAbstractButton *>(w) && !area.contains(QRect(w->mapToGlobal(QPoint(0, 0)), w->size())))
            falhas << QStringLiteral("%1 outside the screen").arg(nomeDe(w));
        const QFontMetrics fm = w->fontMetrics();
        if (auto *b = qobject_cast<QAbstractButton *>(w); b && !b->text().isEmpty()) {
            int folga = 4;
            if (!b->icon().isNull())
                folga += b->iconSize().width() + 4;
            if (qobject_cast<QCheckBox *>(w) || qobject_cast<QRadioButton *>(w))
                folga += 16;
            const int linhas = b->text().count(QLatin1Char('\n')) + 1;
            if (b->property("quebraLinhas").toBool()) {
                // A panel that breaks its name into lines: each word fits its width, the lines its height.
                const QRect area = b->rect().adjusted(4, 2, -4, -2);
                const QRect quebrado = fm.boundingRect(area, Qt::AlignCenter | Qt::TextWordWrap, b->text());
                int maior = 0;
                for (const QString &palavra : b->text().split(QLatin1Char(' '), Qt::SkipEmptyParts))
                    maior = std::max(maior, fm.horizontalAdvance(palavra));
                if (quebrado.height() > area.height() || maior > area.width())
                    falhas << QStringLiteral("%1 name cut (%2x%3)").arg(nomeDe(w)).arg(b->width()).arg(b->height());
            } else if (larguraTexto(fm, b->text()) + folga > b->width() || linhas * fm.height() > b->height())
                falhas << QStringLiteral("%1 caption cut (%2x%3)").arg(nomeDe(w)).arg(b->width()).arg(b->height());
        }
        if (auto *l = qobject_cast<QLabel *>(w); l && !l->text().isEmpty() && !l->wordWrap()
                                                  && !qobject_cast<core::RotuloElidido *>(w)
                                                  && !Qt::mightBeRichText(l->text())) {
            const QRect c = l->contentsRect().adjusted(l->margin(), l->margin(), -l->margin(), -l->margin());
            const int linhas = l->text().count(QLatin1Char('\n')) + 1;
            if (larguraTexto(fm, l->text()) > c.width() + 1 || linhas * fm.height() > c.height() + 2)
                falhas << QStringLiteral("%1 text cut (%2x%3)").arg(nomeDe(w)).arg(c.width()).arg(c.height());
        }
        // A text that breaks into lines has the height of its lines (a warning's last line is not cut off).
        if (auto *l = qobject_cast<QLabel *>(w); l && !l->text().isEmpty() && l->wordWrap()) {
            const int precisa = l->heightForWidth(l->width());
            if (precisa > l->height() + 2)
                falhas << QStringLiteral("%1 text cut (%2 px high for %3)").arg(nomeDe(w)).arg(l->height()).arg(precisa);
        }
    }
    // A box the user cannot type in shows its whole text (a name is not cut to its end, "ana" for "Vila Mariana").
    for (QLineEdit *e : janela->findChildren<QLineEdit *>()) {
        if (!e->isVisible() || e->text().isEmpty() || (e->isEnabled() && !e->isReadOnly()) || emRolagem(e, janela)
            || qobject_cast<QAbstractSpinBox *>(e->parentWidget()) || qobject_cast<QComboBox *>(e->parentWidget()))
            continue;
        if (e->fontMetrics().horizontalAdvance(e->displayText()) + 8 > e->contentsRect().width())
            falhas << QStringLiteral("%1 \"%2\" cut (%3 px)").arg(nomeDe(e), e->text()).arg(e->width());
    }
    // A short value (a quantity, a code, a date) shows whole in its box, editable or not: "1,000", not "000".
    for (QLineEdit *e : janela->findChildren<QLineEdit *>()) {
        if (!e->isVisible() || e->text().isEmpty() || e->text().size() > 12 || !e->isEnabled() || e->isReadOnly()
            || emRolagem(e, janela) || qobject_cast<QAbstractSpinBox *>(e->parentWidget())
            || qobject_cast<QComboBox *>(e->parentWidget()))
            continue;
        if (e->fontMetrics().horizontalAdvance(e->displayText()) + 8 > e->contentsRect().width())
            falhas << QStringLiteral("%1 \"%2\" cut (%3 px)").arg(nomeDe(e), e->text()).arg(e->width());
    }
    // Column heads show their captions whole.
    for (QHeaderView *h : janela->findChildren<QHeaderView *>()) {
        if (!h->isVisible() || h->orientation() != Qt::Horizontal || !h->model())
            continue;
        for (int c = 0; c < h->count(); ++c) {
            if (h->isSectionHidden(c) || h->sectionSize(c) == 0)
                continue;
            const QString texto = h->model()->headerData(c, Qt::Horizontal).toString();
            if (!texto.isEmpty() && h->fontMetrics().horizontalAdvance(texto) + 4 > h->sectionSize(c))
                falhas << QStringLiteral("column \"%1\" of %2 cut (%3 px)").arg(texto, nomeDe(h->parentWidget())).arg(h->sectionSize(c));
        }
    }
    // The cells of a grid show their text whole ("ADMINISTRADOR", not "ADMINISTRA…"), on the rows in sight.
    for (QAbstractItemView *v : janela->findChildren<QAbstractItemView *>()) {
        if (!v->isVisible() || !v->model() || emRolagem(v, janela))
            continue;
        QHeaderView *h = core::cabecalhoColunas(v);
        if (!h || h->isHidden())
            continue;
        const QAbstractItemModel *m = v->model();
        const QRect visivel = v->viewport()->rect();
        for (int r = 0; r < std::min(m->rowCount(v->rootIndex()), 40); ++r)
            for (int c = 0; c < m->columnCount(v->rootIndex()); ++c) {
                if (h->isSectionHidden(c))
                    continue;
                const QModelIndex i = m->index(r, c, v->rootIndex());
                const QString texto = i.data(Qt::DisplayRole).toString();
                const QRect celula = v->visualRect(i);
                if (texto.isEmpty() || !celula.intersects(visivel) || v->indexWidget(i))
                    continue;
                if (v->sizeHintForIndex(i).width() > celula.width() + 1)
                    falhas << QStringLiteral("cell \"%1\" of %2 cut (%3 px)").arg(texto, nomeDe(v)).arg(celula.width());
            }
    }
    // A box's chosen entry shows whole ("ALMOXARIFADO", not "ALMOXARIFA…").
    for (QComboBox *cb : janela->findChildren<QComboBox *>()) {
        if (!cb->isVisible() || cb->currentText().isEmpty() || cb->isEditable() || emRolagem(cb, janela))
            continue;
        QStyleOptionComboBox o;
        o.initFrom(cb);
        o.currentText = cb->currentText();
        const QRect campo = cb->style()->subControlRect(QStyle::CC_ComboBox, &o, QStyle::SC_ComboBoxEditField, cb);
        if (cb->fontMetrics().horizontalAdvance(cb->currentText()) > campo.width() + 1)
            falhas << QStringLiteral("%1 \"%2\" cut (%3 px)").arg(nomeDe(cb), cb->currentText()).arg(campo.width());
    }
    // A text in a row keeps a gap wider than a space before the caption of the next box, or the two read as one
    // ("FILE A PARMEGIANA COM FRITAS QUANTIDADE"); a caption ending in ":" reads with its value.
    for (QBoxLayout *linha : janela->findChildren<QBoxLayout *>()) {
        if (linha->direction() != QBoxLayout::LeftToRight && linha->direction() != QBoxLayout::RightToLeft)
            continue;
        for (int i = 0; i + 2 < linha->count(); ++i) {
            auto *a = qobject_cast<QLabel *>(linha->itemAt(i)->widget());
            auto *b = qobject_cast<QLabel *>(linha->itemAt(i + 1)->widget());
            QWidget *caixa = linha->itemAt(i + 2)->widget();
            const bool legenda = caixa && caixa->isVisible()
                                 && (qobject_cast<QLineEdit *>(caixa) || qobject_cast<QComboBox *>(caixa)
                                     || qobject_cast<QAbstractSpinBox *>(caixa));
            if (!legenda || !a || !b || !a->isVisible() || !b->isVisible() || a->text().isEmpty() || b->text().isEmpty()
                || Qt::mightBeRichText(a->text()) || Qt::mightBeRichText(b->text()) || a->text().trimmed().endsWith(QLatin1Char(':'))
                || b->objectName().endsWith(QLatin1String("_obrigatorio")) || emRolagem(a, janela))
                continue;
            const QRect ta = textoDoRotulo(a), tb = textoDoRotulo(b);
            const int espaco = a->fontMetrics().horizontalAdvance(QLatin1Char(' '));
            if (std::abs(tb.left() - ta.right()) <= 2 * espaco)
                falhas << QStringLiteral("%1 runs into %2").arg(nomeDe(a), nomeDe(b));
        }
    }
    // A form row's caption names a control beside it: a box, a list, a text; not an empty space.
    for (QFormLayout *f : janela->findChildren<QFormLayout *>()) {
        for (int r = 0; r < f->rowCount(); ++r) {
            QLayoutItem *rotulo = f->itemAt(r, QFormLayout::LabelRole);
            auto *l = rotulo ? qobject_cast<QLabel *>(rotulo->widget()) : nullptr;
            if (!l || !l->isVisible() || l->text().isEmpty() || emRolagem(l, janela))
                continue;
            if (!temControle(f->itemAt(r, QFormLayout::FieldRole)))
                falhas << QStringLiteral("%1 with no control").arg(nomeDe(l));
        }
    }
    // Tiles of one panel (buttons of one size side by side) are drawn at one size: a chosen one is not smaller.
    QHash<QWidget *, QList<QAbstractButton *>> paineis;
    for (QAbstractButton *b : janela->findChildren<QAbstractButton *>())
        if (b->isVisible() && !qobject_cast<QCheckBox *>(b) && !qobject_cast<QRadioButton *>(b) && !emRolagem(b, janela))
            paineis[b->parentWidget()] << b;
    for (const QList<QAbstractButton *> &botoes : std::as_const(paineis)) {
        QHash<QSize, QList<QAbstractButton *>> porTamanho;
        for (QAbstractButton *b : botoes)
            porTamanho[b->size()] << b;
        for (const QList<QAbstractButton *> &iguais : std::as_const(porTamanho)) {
            if (iguais.size() < 3)
                continue;
            QList<QSize> pintados;
            for (QAbstractButton *b : iguais)
                pintados << areaPintada(b).size();
            for (int i = 0; i < iguais.size(); ++i) {
                const int maiores = int(std::count_if(pintados.cbegin(), pintados.cend(), [&](const QSize &o) {
                    return o.width() > pintados[i].width() + 2 || o.height() > pintados[i].height() + 2;
                }));
                if (maiores * 2 > iguais.size())
                    falhas << QStringLiteral("%1 drawn %2x%3, smaller than its siblings")
                                  .arg(nomeDe(iguais[i])).arg(pintados[i].width()).arg(pintados[i].height());
            }
        }
    }
    // A grid whose columns run past its edge while the screen had room to show them.
    const int folgaTela = area.width() - moldura.width();
    for (QAbstractItemView *v : janela->findChildren<QAbstractItemView *>()) {
        if (!v->isVisible() || emRolagem(v, janela) || !v->horizontalScrollBar()->isVisible())
            continue;
        QHeaderView *h = core::cabecalhoColunas(v);
        const int falta = h ? h->length() - v->viewport()->width() : 0;
        if (folgaTela > 16 && falta > 0)
            falhas << QStringLiteral("%1 scrolls sideways by %2 px with %3 px of the screen free")
                          .arg(nomeDe(v)).arg(falta).arg(folgaTela);
    }
    // A page that scrolls sideways while the screen had room for it.
    for (QScrollArea *a : janela->findChildren<QScrollArea *>())
        if (a->isVisible() && a->horizontalScrollBar()->isVisible())
            falhas << QStringLiteral("%1 scrolls sideways").arg(nomeDe(a));
    // Controls of one parent drawn over each other.
    for (int i = 0; i < filhos.size(); ++i) {
        QWidget *a = filhos[i];
        if (!a->isVisible() || !controleFolha(a) || emRolagem(a, janela))
            continue;
        for (int k = i + 1; k < filhos.size(); ++k) {
            QWidget *b = filhos[k];
            if (b->parentWidget() != a->parentWidget() || !b->isVisible() || !controleFolha(b))
                continue;
            // A required field's red mark sits in the room its label keeps for it.
            if (a->objectName().endsWith(QLatin1String("_obrigatorio")) || b->objectName().endsWith(QLatin1String("_obrigatorio")))
                continue;
            const QRect comum = a->geometry().intersected(b->geometry());
            if (comum.width() > 1 && comum.height() > 1)
                falhas << QStringLiteral("%1 over %2").arg(nomeDe(a), nomeDe(b));
        }
    }
    return falhas;
}

// The name of a case in GoogleTest's messages.
void PrintTo(const CasoTela &c, std::ostream *os)
{
    *os << c.nome.toStdString();
}

class ajuste_telas : public ::testing::TestWithParam<CasoTela> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(pasta.isValid());
        core::setAppDir(pasta.path());
        core::CriaArquivoConfig(core::CaminhoConfiguracaoTerminal());
        core::setConexao(&apoio::db());
        criaDados();
    }
    void TearDown() override
    {
        delivery::setServicoIFood(nullptr);
        core::RecProj() = core::Projeto{};
        core::setAppDir({});
    }
    QTemporaryDir pasta;
    testsupport::ScriptedDialogs dialogos;
};

} // namespace

TEST_P(ajuste_telas, OpensInsideA1366x768ScreenWithItsControlsWhole)
{
    QScreen *tela = QGuiApplication::primaryScreen();
    ASSERT_EQ(tela->geometry().size(), QSize(1366, 768));
    // The main window stands behind, maximised, as in the program.
    QWidget principal;
    principal.setWindowTitle(QStringLiteral("VANTORA - Versão Sistema: 2.0.0.0")); // as the main form titles itself
    principal.showMaximized();
    QApplication::processEvents();

    // Every window the screen opens through the dialog service is looked at too, as it is shown (and kept as a
    // screenshot); the supervisor password some screens ask is answered, the others are closed.
    const QString pastaFotos = qEnvironmentVariable("VANTORA_SCREENSHOTS");
    QStringList falhasAbertas;
    int abertas = 0;
    const std::function<int(QDialog *)> vigia = [&](QDialog *d) {
        for (int i = 0; i < 3; ++i)
            QApplication::processEvents();
        const QString classe = QString::fromLatin1(d->metaObject()->className()).section(QStringLiteral("::"), -1);
        for (const QString &f : falhasDeAjuste(d))
            falhasAbertas << QStringLiteral("[%1] %2").arg(classe, f);
        ++abertas;
        if (!pastaFotos.isEmpty()) {
            QDir().mkpath(pastaFotos + QStringLiteral("/telas"));
            d->grab().save(QStringLiteral("%1/telas/%2-%3.png").arg(pastaFotos, GetParam().nome, classe));
        }
        auto *f = qobject_cast<core::TfrmConfirmacaoSenha *>(d);
        if (!f)
            return int(QDialog::Rejected);
        f->edUsuario->setText(QStringLiteral("GERENTE"));
        f->edSenha->setText(QStringLiteral("ger"));
        f->btConfirma->click();
        return f->result();
    };
    for (int i = 0; i < 12; ++i)
        dialogos.answerDialog(vigia);
    QPointer<QDialog> janela;
    core::guarded([&] { janela = GetParam().cria(&principal); });
    ASSERT_TRUE(janela) << "did not open: " << qPrintable(dialogos.texts().join(QStringLiteral(" | ")));
    std::unique_ptr<QDialog> dono(janela.data());
    janela->show();
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
    if (GetParam().age) {
        core::guarded([&] { GetParam().age(janela); });
        for (int i = 0; i < 3; ++i)
            QApplication::processEvents();
        ASSERT_TRUE(janela) << "closed itself: " << qPrintable(dialogos.texts().join(QStringLiteral(" | ")));
    }
    // A touch screen shows its first category's products, so their panels are looked at too.
    if (auto *categorias = janela->findChild<core::GradePaineis *>(QStringLiteral("grdCategorias"))) {
        core::guarded([&] { categorias->toca(0); });
        QApplication::processEvents();
    }
    ASSERT_TRUE(janela && janela->isVisible()) << "closed itself: " << qPrintable(dialogos.texts().join(QStringLiteral(" | ")));
    QStringList falhas = falhasDeAjuste(janela);
    // The table maps take the whole screen: their cells need the room (in a strip they show cut, "Ocu…").
    const QString classe = QString::fromLatin1(janela->metaObject()->className()).section(QStringLiteral("::"), -1);
    if (classe == QLatin1String("TfrmControleMesa") || classe == QLatin1String("TfrmControleMesaV1")) {
        const QRect livre = janela->screen()->availableGeometry();
        if (janela->width() < livre.width() - 40 || janela->height() < livre.height() - 80)
            falhas << QStringLiteral("the table map opens at %1x%2, not full size").arg(janela->width()).arg(janela->height());
    }
    // Every page of its tabs and stacked pages, as the user reaches them.
    const auto visita = [&](QWidget *paginas, int total, int atual, const std::function<void(int)> &mostra,
                            const std::function<QString(int)> &nome) {
        for (int i = 0; i < total && janela; ++i) {
            if (i == atual)
                continue;
            core::guarded([&] { mostra(i); });
            QApplication::processEvents();
            if (!janela || !paginas->isVisible())
                return;
            for (const QString &f : falhasDeAjuste(janela))
                falhas << QStringLiteral("[%1] %2").arg(nome(i), f);
        }
        if (janela)
            core::guarded([&] { mostra(atual); });
    };
    for (QTabWidget *t : janela->findChildren<QTabWidget *>()) {
        if (!t->isVisible())
            continue;
        visita(t, t->count(), t->currentIndex(), [t](int i) {
            if (t->isTabEnabled(i) && t->isTabVisible(i))
                t->setCurrentIndex(i);
        }, [t](int i) { return t->tabText(i); });
    }
    // (Pages may be built or dropped while others are visited: only those still there.)
    QList<QPointer<QStackedWidget>> pilhas;
    for (QStackedWidget *e : janela->findChildren<QStackedWidget *>())
        pilhas << e;
    for (const QPointer<QStackedWidget> &e : pilhas) {
        if (!e || !e->isVisible() || qobject_cast<QTabWidget *>(e->parentWidget()))
            continue;
        visita(e, e->count(), e->currentIndex(), [e](int i) {
            if (e)
                e->setCurrentIndex(i);
        }, [e](int i) {
            return e && e->widget(i) ? e->objectName() + QLatin1Char(' ') + e->widget(i)->objectName() : QString();
        });
    }
    // Every kind of a report's "kind" box; the charts draw each kind on the screen, loaded.
    if (auto *tipo = janela->findChild<QComboBox *>(QStringLiteral("cbRelatorio")); tipo && tipo->isVisible()) {
        QPushButton *abrir = janela->objectName() == QLatin1String("frmGraficoVendas")
                                 ? janela->findChild<QPushButton *>(QStringLiteral("btAbrirRegistro"))
                                 : nullptr;
        visita(tipo, tipo->count(), tipo->currentIndex(), [tipo, abrir](int i) {
            tipo->setCurrentIndex(i);
            if (abrir)
                abrir->click();
        }, [tipo](int i) { return tipo->itemText(i); });
    }
    QApplication::processEvents();
    ASSERT_TRUE(janela) << "closed itself: " << qPrintable(dialogos.texts().join(QStringLiteral(" | ")));
    // The windows the user opens from this one.
    if (GetParam().abre) {
        const int antes = abertas;
        core::guarded([&] { GetParam().abre(janela); });
        QApplication::processEvents();
        EXPECT_GT(abertas, antes) << "no window opened: " << qPrintable(dialogos.texts().join(QStringLiteral(" | ")));
    }
    falhas << falhasAbertas;
    falhas.removeDuplicates();
    EXPECT_TRUE(falhas.isEmpty()) << janela->width() << "x" << janela->height() << "\n"
                                  << qPrintable(falhas.join(QLatin1Char('\n')));
    // scripts/drive-x.sh runs this test under Xvfb; with VANTORA_SCREENSHOTS set each screen is saved there.
    if (const QString pasta = qEnvironmentVariable("VANTORA_SCREENSHOTS"); !pasta.isEmpty()) {
        QDir().mkpath(pasta + QStringLiteral("/telas"));
        EXPECT_TRUE(janela->grab().save(pasta + QStringLiteral("/telas/") + GetParam().nome + QStringLiteral(".png")));
    }
    janela->hide();
}

INSTANTIATE_TEST_SUITE_P(Telas, ajuste_telas, ::testing::ValuesIn(casos()),
                         [](const ::testing::TestParamInfo<CasoTela> &i) { return i.param.nome.toStdString(); });
