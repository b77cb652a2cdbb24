/*
 * Finds or creates the customer of an app order by telephone digits, then stores the order as a
 * delivery sale and tells the app only after the database has committed. GravaEConfirma drives the
 * last two steps and needs the customer's id beforehand. Inside one transaction, CriaVendaDelivery
 * locks the order, looks for an earlier sale through VendaDoPedido and, finding none, inserts the
 * sale, its items and their optionals. The terminal name and the order id saved with the sale let
 * a repeated acceptance find it again.
 */
#include "sincrolar/AceitaPedido.h"

#include "core/Funcao_DB.h"
#include "core/PasswordDigest.h"
#include "platform/Validador.h"

#include <QRandomGenerator>

namespace sincrolar {

namespace {

// Names the technical user and category and also marks imported sales in terminal_abertura. With
// another value, VendaDoPedido would no longer find the sales already stored.
const QString kLumerio = QStringLiteral("LUMERIO");

// A code the app returns for a product or an optional, as an integer; anything but a whole number is refused.
qint64 codigoInteiro(const QString &codigo, const QString &oque)
{
    // toLongLong clears ok for empty text, for letters or decimals and for values beyond 64 bits:
    // " 123 " gives 123, while "12a" and "1.5" throw. Zero and negative numbers pass.
    bool ok = false;
    const qint64 n = codigo.trimmed().toLongLong(&ok);
    if (!ok)
        throw platform::ErroLumerio(QStringLiteral("Código externo inválido no pedido (%1): \"%2\".").arg(oque, codigo));
    return n;
}

// The telephone's digits of a column, in SQL.
QString digitosSql(const QString &coluna)
{
    // coalesce turns a null column into empty text, so its length is 0 instead of null. Without
    // the 'g' flag only the first non-digit would be removed.
    return QStringLiteral("regexp_replace(coalesce(%1, ''), '[^0-9]', '', 'g')").arg(coluna);
}

// The id of the technical row named "LUMERIO" of the table (any company); 0 when there is none.
int idDoLumerio(core::Connection &c, const QString &tabela, const QString &chave, const QString &nome)
{
    // Table and column names cannot be bound as parameters, so they are placed in the text; they
    // must come from constants in the code. If the name is repeated, the lowest id wins, so the
    // choice is stable.
    const core::Result r = c.exec(QStringLiteral("select %1 from %2 where %3 = :n order by %1 limit 1").arg(chave, tabela, nome),
                                  core::Params{{QStringLiteral("n"), kLumerio}});
    return r.isEmpty() ? 0 : r.field(0, 0).asInt();
}

} // namespace

PedidoCapturado capturaPedido(const platform::PedidoLumerio &p)
{
    // The values are matched by position: the order must follow the fields of PedidoCapturado.
    // Five of them are QString, so a swap would still compile.
    return {p.id_pedido, p.telefone, p.nome, p.endereco, p.local, p.complemento};
}

QString DigitosTelefone(const QString &telefone)
{
    return platform::soNumeros(telefone);
}

bool TelefonesConferem(const QString &a, const QString &b)
{
    // With equal lengths the suffix test is plain equality: "(21) 98765-4321" does not match "(11)
    // 98765-4321", but "98765-4321" matches both.
    const QString da = DigitosTelefone(a), db = DigitosTelefone(b);
    const QString &curto = da.size() <= db.size() ? da : db;
    const QString &longo = da.size() <= db.size() ? db : da;
    return curto.size() >= 8 && longo.endsWith(curto);
}

int ProcuraClientePorTelefone(core::Connection &c, const QString &telefone)
{
    const QString tel = DigitosTelefone(telefone);
    // The SQL below checks only the length of the stored number; this test supplies the other half
    // of the 8-digit rule.
    if (tel.size() < 8)
        return 0;
    // The same rule as TelefonesConferem, on each stored telephone.
    QStringList condicoes;
    for (const char *col : {"cli_012", "cli_013", "cli_014", "celular1", "celular2"}) {
        const QString d = digitosSql(QString::fromLatin1(col));
        // The first comparison covers a stored number that is the shorter one, the second a stored
        // number that is the longer one. For :tel "11987654321" and a stored "987654321",
        // right(:tel, 9) is "987654321" and the row matches.
        condicoes << QStringLiteral("(length(%1) >= 8 and (right(:tel, length(%1)) = %1 or right(%1, length(:tel)) = :tel))").arg(d);
    }
    const core::Result r = c.exec(QStringLiteral("select cli_001 from clientes where emp_001 = :emp and sit_001 in (4, 5) and (")
                                      + condicoes.join(QStringLiteral(" or ")) + QStringLiteral(") order by cli_002, cli_001 limit 1"),
                                  core::Params{{QStringLiteral("emp"), kEmpresaSincrolar}, {QStringLiteral("tel"), tel}});
    return r.isEmpty() ? 0 : r.field(0, 0).asInt();
}

int CriaClienteDoPedido(core::Connection &c, const PedidoCapturado &p)
{
    // Checked before the transaction opens, so a blank name, or one of spaces only, writes
    // nothing.
    if (p.nome.trimmed().isEmpty())
        throw platform::ErroLumerio(QStringLiteral("O pedido %1 não traz o nome do cliente.").arg(p.id_pedido));
    int id = 0;
    c.transaction([&] {
        id = core::NovoId(c, QStringLiteral("clientes"), QStringLiteral("cli_001"), kEmpresaSincrolar, QStringLiteral("emp_001"));
        // The telephone is stored as the app sent it; ProcuraClientePorTelefone strips it to
        // digits when searching. Status 4 passes that search's filter, so a later order with the
        // same number, if it has 8 digits or more, can find this customer.
        c.exec(QStringLiteral("insert into clientes (cli_001, emp_001, cli_002, cli_012, cep_004, cep_003, cli_009, sexo, "
                              "tipo_pessoa, b_limite_fiado, dat_001_1, id_situacao_spc, situacao_ie, sit_001) "
                              "values (:id, :emp, :nome, :tel, :end, :local, :compl, 'N', 'F', true, current_date, 1, 'N', 4)"),
               core::Params{{QStringLiteral("id"), id},
                            {QStringLiteral("emp"), kEmpresaSincrolar},
                            {QStringLiteral("nome"), p.nome},
                            {QStringLiteral("tel"), p.telefone},
                            {QStringLiteral("end"), p.endereco},
                            {QStringLiteral("local"), p.local},
                            {QStringLiteral("compl"), p.complemento}});
    });
    return id;
}

// When called from CriaVendaDelivery it runs in that transaction, so a user created there
// disappears if the sale rolls back.
int UsuarioLumerio(core::Connection &c)
{
    if (const int existente = idDoLumerio(c, QStringLiteral("usuarios"), QStringLiteral("usu_001"), QStringLiteral("usu_002")))
        return existente;
    // A password nobody knows: the user only signs the imported sales.
    const QByteArray sorteio = QByteArray::number(QRandomGenerator::system()->generate64(), 36)
                               + QByteArray::number(QRandomGenerator::system()->generate64(), 36);
    const int id = core::NovoIdTabela(c, QStringLiteral("usuarios"), QStringLiteral("usu_001"));
    // :n fills both usu_002 and usu_003. Only the digest of the random text is stored; the text
    // itself is dropped on return.
    c.exec(QStringLiteral("insert into usuarios (usu_001, usu_002, usu_003, usu_004, sit_001) values (:id, :n, :n, :s, 4)"),
           core::Params{{QStringLiteral("id"), id}, {QStringLiteral("n"), kLumerio},
                        {QStringLiteral("s"), core::GeraDigestSenha(QString::fromLatin1(sorteio))}});
    return id;
}

int CategoriaLumerio(core::Connection &c)
{
    if (const int existente = idDoLumerio(c, QStringLiteral("categoria"), QStringLiteral("cat_001"), QStringLiteral("cat_002")))
        return existente;
    const int id = core::NovoIdTabela(c, QStringLiteral("categoria"), QStringLiteral("cat_001"));
    c.exec(QStringLiteral("insert into categoria (cat_001, emp_001, cat_002, sit_001, cat_003, exibe_comanda) "
                          "values (:id, :emp, :n, 4, 1, 0)"),
           core::Params{{QStringLiteral("id"), id}, {QStringLiteral("emp"), kEmpresaSincrolar}, {QStringLiteral("n"), kLumerio}});
    return id;
}

// Sales are not filtered by sit_001: one in whatever status still counts, and the order is not
// written again. The terminal and order id must stay the same values CriaVendaDelivery inserts.
int VendaDoPedido(core::Connection &c, qint64 idPedido)
{
    const core::Result r = c.exec(QStringLiteral("select ven_001 from venda where emp_001 = :emp and terminal_abertura = :t "
                                                 "and correlation_id_hot = :p order by ven_001 limit 1"),
                                  core::Params{{QStringLiteral("emp"), kEmpresaSincrolar},
                                               {QStringLiteral("t"), kLumerio},
                                               {QStringLiteral("p"), idPedido}});
    return r.isEmpty() ? 0 : r.field(0, 0).asInt();
}

// idCliente matters only for a new sale; when the order already has one, its customer is left as
// it is.
VendaGravada CriaVendaDelivery(core::Connection &c, int idCliente, const platform::DetalhePedidoLumerio &d)
{
    VendaGravada g;
    // The transaction has to open before the lock, because pg_advisory_xact_lock holds until the
    // transaction ends. Outside one, it would be released as soon as its own statement finished.
    core::Transaction t(c);
    // One acceptance at a time per order, across programs: the unique index refuses a second sale anyway.
    c.exec(QStringLiteral("select pg_advisory_xact_lock(hashtext('lumerio-pedido'), :p)"),
           core::Params{{QStringLiteral("p"), int(d.id_pedido)}});
    // The search must come after the lock: a second program accepting the same order waits there
    // until the first one ends, then finds the sale that was committed.
    g.idVenda = VendaDoPedido(c, d.id_pedido);
    if (g.idVenda > 0) {
        // Nothing was inserted; the commit just ends the transaction and releases the lock.
        t.commit();
        return g;
    }
    const int usuario = UsuarioLumerio(c);
    // The returned id is not needed; the call makes sure the category exists.
    CategoriaLumerio(c);
    g.idVenda = core::NovoId(c, QStringLiteral("venda"), QStringLiteral("ven_001"), kEmpresaSincrolar, QStringLiteral("emp_001"));
    const int numero = core::NovoNumeroDelivery(c, kEmpresaSincrolar);
    // Fee and total are the app's own figures, not sums of the items. b_taxa_entrega is true only
    // when the fee is above zero.
    c.exec(QStringLiteral("insert into venda (ven_001, emp_001, ven_002, ven_004, ven_007, cli_001, sit_001, usu_001_1, "
                          "dat_001_1, ven_008, ven_009, ven_024, ven_023, ven_029, id_caixa_abertura, b_taxa_entrega, "
                          "terminal_abertura, correlation_id_hot) "
                          "values (:id, :emp, 0, localtimestamp, 0, :cli, 8, :usu, localtimestamp, :taxa, :total, 'D', 'N', "
                          ":num, null, :btaxa, :term, :pedido)"),
           core::Params{{QStringLiteral("id"), g.idVenda},
                        {QStringLiteral("emp"), kEmpresaSincrolar},
                        {QStringLiteral("cli"), idCliente},
                        {QStringLiteral("usu"), usuario},
                        {QStringLiteral("taxa"), QVariant::fromValue(d.vl_taxa_entrega)},
                        {QStringLiteral("total"), QVariant::fromValue(d.vl_total)},
                        {QStringLiteral("num"), numero},
                        {QStringLiteral("btaxa"), d.vl_taxa_entrega > platform::Currency()},
                        {QStringLiteral("term"), kLumerio},
                        {QStringLiteral("pedido"), d.id_pedido}});
    // Items are numbered from 1 in the order received. The optionals point to their item by this
    // number: those of the second item carry 2.
    int numeroItem = 0;
    for (const platform::ItemPedidoLumerio &i : d.itens) {
        ++numeroItem;
        const qint64 produto = codigoInteiro(i.cod_externo, QStringLiteral("produto"));
        // The product's mat_021 is copied into ite_013. Both a null column and a product not found
        // in the company end as 0.
        const core::Result impressora =
            c.exec(QStringLiteral("select coalesce(mat_021, 0) from materiais where mat_001 = :m and emp_001 = :emp"),
                   core::Params{{QStringLiteral("m"), produto}, {QStringLiteral("emp"), kEmpresaSincrolar}});
        c.exec(QStringLiteral("insert into vendaitem (ven_001, emp_001, ite_001, mat_001, ite_002, ite_003, ite_006, "
                              "quantidade_impressao, ite_005, ite_008, sit_001, ite_011, ite_012, ite_013, data_hora_lancamento) "
                              "values (:v, :emp, :item, :m, :qtd, :unit, '', :qtd, :total, 'N', 4, 'S', 'N', :imp, localtimestamp)"),
               core::Params{{QStringLiteral("v"), g.idVenda},
                            {QStringLiteral("emp"), kEmpresaSincrolar},
                            {QStringLiteral("item"), numeroItem},
                            {QStringLiteral("m"), produto},
                            {QStringLiteral("qtd"), QVariant::fromValue(i.qtd)},
                            {QStringLiteral("unit"), QVariant::fromValue(i.vl_unit)},
                            {QStringLiteral("total"), QVariant::fromValue(i.vl_total_item)},
                            {QStringLiteral("imp"), impressora.isEmpty() ? 0 : impressora.field(0, 0).asInt()}});
        for (const platform::OpcionalPedidoLumerio &o : i.detalhes) {
            const qint64 opcional = codigoInteiro(o.cod_externo, QStringLiteral("opcional"));
            // A code of "0" or below is skipped and the sale goes on, whereas one such as "abc"
            // has already thrown and undoes the whole sale.
            if (opcional <= 0)
                continue;
            c.exec(QStringLiteral("insert into vendaitemopcional (id_venda, id_empresa, id_vendaitem, id_opcional, valor) "
                                  "values (:v, :emp, :item, :o, :valor)"),
                   core::Params{{QStringLiteral("v"), g.idVenda},
                                {QStringLiteral("emp"), kEmpresaSincrolar},
                                {QStringLiteral("item"), numeroItem},
                                {QStringLiteral("o"), opcional},
                                {QStringLiteral("valor"), QVariant::fromValue(o.vl_item)}});
        }
    }
    t.commit();
    // Set after the commit, so true means the sale is really stored.
    g.nova = true;
    return g;
}

// Separate try blocks tell the two failures apart: if the sale fails, the app is not contacted.
// `erro` may be null, and it is left untouched on success.
ResultadoAceite GravaEConfirma(core::Connection &c, platform::ClienteLumerio &api, int idCliente,
                               const platform::DetalhePedidoLumerio &d, QString *erro)
{
    try {
        // The result is ignored on purpose of the retry: if the app refused 'P' the first time,
        // the second call finds the sale, writes nothing and goes on to send 'P' again.
        CriaVendaDelivery(c, idCliente, d);
    } catch (const std::exception &e) {
        if (erro)
            *erro = QString::fromUtf8(e.what());
        return ResultadoAceite::NaoGravado;
    }
    // After the commit: a refused status leaves the sale, and the next acceptance only resends it.
    try {
        api.EditarStatusPedidoAPI(d.id_pedido, QStringLiteral("P"));
    } catch (const std::exception &e) {
        if (erro)
            *erro = QString::fromUtf8(e.what());
        return ResultadoAceite::StatusRecusado;
    }
    return ResultadoAceite::Aceito;
}

} // namespace sincrolar
