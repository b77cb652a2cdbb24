// Upgrade runner and schema: a new database brought to the program's version, re-runs, partial
// upgrades, data migrations, the guarded scripts and the table and column lists of the scripts.
#include "testsupport/PastaFonte.h"
#include "core/AppContext.h"
#include "core/Database.h"
#include "core/FmScriptsSql.h"
#include "core/Funcao_DB.h"
#include "testsupport/TestDatabase.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <ostream>
#include <thread>

// Readable failure messages.
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }
// GoogleTest finds these overloads through argument-dependent lookup on the Qt types, so they
// stand at global scope, not in the unnamed namespace below. A list prints as [a, b] with no
// quotes around its elements, so an element that itself holds a comma and a space looks like two.
inline void PrintTo(const QStringList &l, std::ostream *os) { *os << '[' << l.join(QStringLiteral(", ")).toStdString() << ']'; }

using core::Connection;
using core::TFmScriptsSql;

namespace {

// Tables created by the upgrade scripts, with their columns in order (text as the release notes give it).
const char *const kTabelasDosScripts = R"(
`nota_entrada` (2.22), key id_nota_entrada: id_nota_entrada serial not null, id_empresa integer not null, id_fornecedor integer not null, id_usuario integer not null, id_situacao integer not null default 0, numero integer not null, data_emissao date, data_entrada date, cfop varchar(4), serie integer default 1, valor_icms numeric(10,2) default 0, valor_base_icms numeric(10,2) default 0, valor_icms_sub numeric(10,2) default 0, valor_base_icms_sub numeric(10,2) default 0, valor_frete numeric(10,2) default 0, valor_seguro numeric(10,2) default 0, valor_ipi numeric(10,2) default 0, valor_despesas numeric(10,2) default 0, valor_desconto numeric(10,2) default 0, valor_total numeric(10,2) default 0, valor_produtos numeric(10,2) default 0, valor_icms_retido numeric(10,2) default 0, valor_pis numeric(10,2) default 0, valor_cofins numeric(10,2) default 0, chave_autorizacao varchar(100), info_complementar text, numero_fatura varchar(50), tipo_pagamento integer not null default 0, id_transportador integer, transp_numero_volumes varchar(50), transp_quantidade_volumes integer default 1, transp_especie varchar(50), transp_marca varchar(50), transp_peso_liquido numeric(15,3), transp_peso_bruto numeric(15,3), transp_modalidade integer not null default 1, transp_placa_numero varchar(8), transp_placa_uf varchar(2), transp_rntc varchar(20).
`nota_entrada_item` (2.22), key id_nota_entrada, item: id_nota_entrada integer not null, id_empresa integer not null, item integer not null, id_material integer not null, codigo_fornecedor varchar(50), descricao_fornecedor varchar(200), codigo_ean varchar(20), cst integer, cfop varchar(4), quantidade numeric(10,3) not null default 1, peso_unitario_liquido numeric(10,3) not null default 0, peso_unitario_bruto numeric(10,3) not null default 0, valor_unitario numeric(10,2) not null default 0, valor_total numeric(10,2) not null default 0, valor_frete numeric(10,2) not null default 0, valor_seguro numeric(10,2) not null default 0, valor_despesas numeric(10,2) not null default 0, icms_aliq numeric(10,2) not null default 0, icms_aliq_reducao numeric(10,2) not null default 0, valor_base_icms numeric(10,2) not null default 0, valor_icms numeric(10,2) not null default 0, icms_aliq_sub numeric(10,2) not null default 0, valor_base_icms_sub numeric(10,2) not null default 0, valor_icms_sub numeric(10,2) not null default 0, valor_icms_isento numeric(10,2) not null default 0, valor_icms_nao_trib numeric(10,2) not null default 0, valor_desconto numeric(10,2) not null default 0, tipo_ipi integer not null default 0, ipi_aliq numeric(10,2) not null default 0, pis_aliq numeric(10,2) not null default 0, cofins_aliq numeric(10,2) not null default 0, valor_base_ipi numeric(10,2) not null default 0, valor_base_pis_cofins numeric(10,2) not null default 0, valor_ipi numeric(10,2) not null default 0, id_situacao integer not null, ncm varchar(10) not null, valor_pis numeric(10,2) not null default 0, valor_cofins numeric(10,2) not null default 0, unidade varchar(3)not null, serial varchar(100), numeracao varchar(100), complemento_descricao varchar(200), cest varchar(7), csosn integer, cst_pis integer, cst_cofins integer, mvast numeric(15,2) default 0.
`nota_entrada_doc_referenciado` (2.22), key id_nota_entrada, item: id_nota_entrada integer not null, id_empresa integer not null, item integer not null, tipo_doc varchar(3) not null, chave_nfe varchar(100), numero_ecf integer, numero_cupom_ecf integer, id_situacao integer not null default 4.
`nota_entrada_duplicata` (2.22), key id_nota_entrada, item: id_nota_entrada integer not null, id_empresa integer not null, item integer not null, numero_duplicata varchar(50) not null, data_vencimento date not null, valor numeric(15,2) not null default 0.0, id_situacao integer not null default 4.
`materiais_fornecedor` (2.22), key id_material, id_empresa, id_fornecedor, codigo_fornecedor: id_material integer not null, id_empresa integer not null, id_fornecedor integer not null, codigo_fornecedor varchar(50) not null.
`justificativa` (2.24), key id_justificativa: id_justificativa serial not null, id_empresa integer not null, id_situacao integer not null default 4, descricao varchar(200) not null.
`ambiente` (2.27), key id_ambiente: id_ambiente serial not null, id_empresa integer not null, descricao varchar(50), id_situacao integer.
`setor_estoque` (2.27), key id_setor, id_empresa: id_setor integer not null, id_empresa integer not null, descricao varchar(50) not null, id_situacao integer not null default 4.
`setor_estoque_material` (2.27), key id_material, id_setor, id_empresa: id_material integer not null, id_setor integer not null, id_empresa integer not null, quantidade numeric(15,3) not null default 0.0.
`setor_estoque_composicao` (2.27), key id_composicao, id_setor, id_empresa: id_composicao integer not null, id_setor integer not null, id_empresa integer not null, quantidade numeric(15,3) not null default 0.0.
`tipo_movimento` (2.32): id_movimento serial not null, id_empresa integer not null, tipo varchar (100), data_emissao date, valor numeric(10,2) not null default 0, documento varchar (100), observacao varchar (150), compensado boolean not null default false, id_situacao integer not null, id_usuario_lancamento integer, id_usuario_baixa integer.
`materiais_opcional` (2.33), key id_material, id_empresa, id_opcional: id_material integer not null, id_empresa integer not null, id_opcional integer not null.
`materiais_combo` (2.40), key id_material, id_empresa, id_produto_combo: id_material integer not null, id_empresa integer not null, id_produto_combo integer not null, quantidade numeric(15,2) not null default 1, preco_venda numeric(15,2) not null default 0, preco_custo numeric(15,2) not null default 0.
`mapa_sync_cloud` (2.41): id serial (key), codigo varchar(10), id_cloud varchar(50), ultima_atualizacao timestamp, tabela varchar(50), codigo_empresa varchar(6).
`log_sync_vantora_cloud` (2.41): codigo serial (key), tabela varchar(30), codregistro varchar(10), endpoint varchar(300), cod_http varchar(50), status INTEGER, updated_at timestamp, response_api varchar(20000).
`log_vantora_cloud_param` (2.41): codigo serial (key), cod_log_vantora_cloud INTEGER, param_name varchar(100), param_value varchar(300).
`c000001` (2.41): codigo varchar(200) (key), base_url_api varchar(200), base_url_token varchar(200), client_id varchar(200), client_secret varchar(200), user_vantoracloud varchar(200), password_vantoracloud varchar(200), token_vantoracloud varchar(3000), company_id_vantoracloud varchar(200), company_name_vantoracloud varchar(200), timer_sync_vantoracloud varchar(200).
`teclados` (2.41): id serial, descricao character(50).
`teclados_teclas` (2.41): id serial not null, teclado_id integer not null, acao character(50), parametro integer not null, tecla character(10) not null.
`convenio` (2.42), key id_convenio, id_empresa: id_convenio serial not null, id_empresa integer not null, descricao varchar(200).
`orcamento` (2.47), key id_orcamento: id_orcamento serial not null, id_empresa integer not null, id_cliente integer not null, data timestamp not null default now, id_usuario integer not null, valor_total numeric(15,2) not null default 0.0, valor_desconto numeric(15,2) not null default 0.0, valor_acrescimo numeric(15,2) not null default 0.0, observacao text, id_situacao integer not null default 0, nome_retirada varchar(100), parcelas integer default 1, id_formapgto integer, tipo_fechamento varchar(1) default 'P', data_validade date.
`orcamento_item` (2.47), key id_orcamento, item: id_orcamento integer not null, item integer not null, id_empresa integer not null, id_material integer not null, quantidade numeric(15,3) not null default 1.0, valor_unitario numeric(15,3) not null default 0.0, valor_total numeric(15,3) not null default 0.0, valor_desconto numeric(15,2) not null default 0.0, valor_acrescimo numeric(15,2) not null default 0.0.
`nfe_manifestacao` (2.52), key codigo: data_emissao date, situacao varchar(20), valor numeric(15,2), emitente_razao_social varchar(100), status varchar(40), emitente_cnpj varchar(20), codigo integer not null, chave varchar(100), nsu varchar(40), manifestacao varchar(60), emitente_ie varchar(20), codigo_empresa varchar(6) not null, data_entrada date.
`composicao_fornecedor` (2.54): id_composicao integer not null, id_empresa integer not null, id_fornecedor integer not null, codigo_fornecedor varchar(50) not null.
`nfe_inutilizacao` (2.82), key id_inutilizacao: id_inutilizacao serial not null, id_empresa integer not null, modelo integer not null, serie integer not null, numero_inicial integer not null, numero_final integer not null, ano integer not null, justificativa varchar(255), protocolo varchar(20), data_inutilizacao timestamp not null default localtimestamp.
`sat_monitor` (2.58), key id: id serial not null, comando varchar(200), executado varchar(1), variavel varchar(8000), terminal varchar(50), datahora timestamp not null default now, sessao varchar(6), resposta varchar(8000), fulldata varchar(8000), codvenda integer.
`pagamento_ifood` (2.64): id_ifood varchar(100), name varchar(100), code varchar(100), valor numeric(10,4), prepaid boolean not null default false, issuer varchar(100), valorpago numeric(10,4), troco numeric(10,4), tipo_pagto varchar(20).
`pedidos_ifood` (2.64): id_ifood varchar(300), cliente varchar(300), rua varchar(100), numero varchar(30), cep varchar(10), cidade varchar(100), referencia varchar(300), valor_produtos numeric(10,4), delivere numeric(10,4), total_pedido numeric(10,4), telefone varchar(100), status integer not null default 0, id varchar(100), data timestamp, datadia date, dataentrega timestamp, observations varchar(200), orderid integer, customerdocumentnumber varchar(20), data_agendada date, hora_agendada time, indor_mesa varchar(30), info_extra varchar(200), valor_rec numeric(10,4), valor_troco numeric(10,4), tip_delivery character(1), tip_entrega character(1), valor_desc numeric(10,4), localizador integer, tipo_ped varchar(30).
`pedidos_itens_ifood` (2.64): iditem integer not null, descricao varchar(300), quantidade integer, valorunitario numeric(10,4), total numeric(10,4), desconto numeric(10,4), adicional numeric(10,4), id_ifood varchar(100), observations varchar(200), idproduto integer not null.
`pedidos_subitens_ifood` (2.64): iditem integer not null, descricao varchar(300), quantidade integer, valorunitario numeric(10,4), total numeric(10,4), desconto numeric(10,4), adicional numeric(10,4), id_ifood varchar(100).
`ifood_grupo` (2.64): codigo serial not null, groupid varchar(100) not null, descricao_grupo varchar(100) not null.
`ifood_grupo_produto` (2.64): codigo serial not null, ifood_grupo varchar(100) not null, idfood_produto varchar(100) not null, nome_produto varchar(100) not null, descricao_produto varchar(100), codigo_externo varchar(50), codigo_original varchar(50), produto_disponivel boolean, valor_complemento double precision, valor double precision, sequencial integer.
`ifood_produto_complemento` (2.64): codigo serial not null, ifood_grupo varchar(100) not null, ifood_produto varchar(100) not null, minimo integer not null, maximo integer not null, sequencial integer.
`ifood_config` (2.64): authorizationcode varchar(20), authorizationcodeverifier varchar(1500), cdconfig integer not null, dataaberturafechamento timestamp, dataexpiracao timestamp, idfechamentoloja varchar(60), motivofechamento varchar(255), refreshtoken varchar(1500), token varchar(1500).
`ifood_cupom` (2.64): codigo integer not null, seq integer not null, target_desc varchar(30), valor_desc numeric(15,2), valor_ifood numeric(15,2), valor_merchant numeric(15,2), target_id_item varchar(60), resp_cupom varchar(30).
`ifood_ped_evento` (2.64): codigo integer not null, correlation_id varchar(80), status_code varchar(40), data_ifood timestamp, data_ped date, hora_ped time, id varchar(80), ref_pedido varchar(10), tip_entrega varchar(20), observations varchar(200), ordenacao integer.
`ifood_ped_status` (2.64): codigo varchar(40) not null, nome varchar(40), desc_evento varchar(100).
`ifood_pedidos` (2.64): canceladopor varchar(3), cdcliente integer, cdintegracao integer, cdloja_gconnect integer, cdpagamento integer, cdpedido integer, cdpedidogcom integer, changefor numeric(15,4), createdat varchar(120), datapedido timestamp, dataaceite timestamp, deliveryfee numeric(15,4), deliverydatetime timestamp, deliverydatetimestart timestamp, deliverydatetimeend timestamp, id varchar(120), isagendado varchar(1), status varchar(3), statuspedido varchar(3), mode varchar(20), nomeloja varchar(60), obs varchar(255), reference varchar(120), responsaveldesconto varchar(60), seqdelivery integer, shortreference varchar(20), statusaceite varchar(1), statuscancelar varchar(1), statusentrega varchar(1), statuspedidointegrado varchar(1), subtotal numeric(15,4), tableindoor varchar(20), taxaadicional numeric(15,4), tipoentrega integer, totalprice numeric(15,4), valordesconto numeric(15,4).
`ifood_polling` (2.64): codigo integer not null, id character(40), code character(20), createdat character(30), dt_hr_sis timestamp, integrado varchar(1), orderid character(40), statusackenviado varchar(1), statuspedidoaceito varchar(1), statuspedidocancelado varchar(1), statuspedidoconfirmado varchar(1), statuspedidoretirado varchar(1).
`log_mobile` (2.65): id serial not null, venda integer, canal varchar(50), id_atendente integer, atendente varchar(50), json text, data_hora timestamp.
`observacoes` (2.65): id serial not null, id_categoria integer not null, observacao varchar(100).
`impressao_livre` (2.65), key id: id serial not null, data_hora varchar(20), texto varchar(5000), garcom varchar(50), pbar character(1), pcozinha character(1), pbalcao character(1), pcaixa character(1), status character(1), pextra character(1), impressora integer.
`impressoras` (2.65), key id: id serial not null, nome varchar(50), impressora varchar(200), codigo integer, bobina integer, computador varchar(100).
`config_mobile` (2.65), key id: id serial not null, ordenacao_produtos varchar(50) default 'DESCRICAO', tipo_ordenacao varchar(50) default 'ASC', tipo_comanda integer default 1, pagina_inicial varchar(50) default 'MESAS', permite_reimpressao boolean default false, exibe_botao_adicionar_rodape boolean default false, calcular_taxa_mesa boolean default false, calcular_taxa_comanda boolean default false, cobrar_maior_valor_fracionado boolean default false, servidor varchar(100), exibe_imagem_cardapio boolean default false, venda_escolha_sabores boolean default false, habilita_etapa boolean default true, monitora_cozinha boolean default false.
`configuracoes` (2.66): terminal text, configuracao text, data_atualizado timestamp default now().
`auditoria` (2.67), key id: data timestamp, usuario integer, operacao integer, descricao varchar(500), tabela varchar(150), empresa integer, id integer not null default nextval('auditoria_id_seq1'::regclass), descricao2 varchar(500), tipo varchar(1).
`pos` (2.69), key pos_001, emp_001: pos_001 integer not null, emp_001 integer not null, descricao varchar(60) not null, serial varchar(20) not null.
`adquirentes` (2.69), key adq_001, emp_001: adq_001 integer not null, emp_001 integer not null, descricao varchar(60) not null, id_pos integer not null, cnpj varchar(20) not null, merchantid varchar(20) not null, chave_requisicao varchar(50) not null.
`despesas` (2.69), key id_despesa, id_empresa: id_despesa integer not null, id_empresa integer not null, descricao varchar(50) not null, id_situacao integer not null default 4.
`series` (2.69), key id: id integer not null, serie integer, sequencial integer.
)";

// Collects what the runner reports so that a test can check it afterwards. The lists only grow:
// two runs given the same object add up, which is why tests that check a later run on its own use
// a second object for it.
struct Mensagens {
    QStringList erros, avisos;
    // The callbacks capture this object's address, not a copy of it. The object must therefore
    // outlive the runner that received them and must not be moved in between. Progress texts are
    // dropped on purpose with an empty function, so the runner still has a callable there.
    TFmScriptsSql::Avisos avisos_()
    {
        TFmScriptsSql::Avisos a;
        a.erro = [this](const QString &t) { erros << t; };
        a.aviso = [this](const QString &t) { avisos << t; };
        a.progresso = [](const QString &) {};
        return a;
    }
};

// Opens a connection to an empty database created under the given name and hands ownership to the
// caller. Tests that run in the same process use different names, so what one upgrade leaves
// behind does not become the starting point of another.
std::unique_ptr<Connection> novoBanco(const QString &nome)
{
    auto c = std::make_unique<Connection>();
    c->open(testsupport::TestDatabase::instance().createEmptyDatabase(nome));
    return c;
}

// Builds a new runner for each call, so nothing kept inside a runner object carries over from one
// upgrade to the next. What links two calls is the state of the database itself. An empty `ate`
// means no upper limit, while "2.66" stops after that script; tests use the limit to get a
// database of an older version, put data into it and then go on.
core::ResultadoAtualizacao atualizar(Connection &c, Mensagens &m, const QString &ate = {})
{
    TFmScriptsSql runner(m.avisos_());
    return runner.AtualizarBD(c, ate);
}

// Reads the first field of the first row as a number. That makes it usable for single integer
// columns as well as for counts, and several tests below fetch a column value with it. The query
// has to return a row, which a plain count(*) does even when nothing matches.
int contar(Connection &c, const QString &sql)
{
    return c.execRaw(sql).field(0, 0).asInt();
}

// table.column -> "type|length|precision|scale|nullable|default" of every column of the schema.
QMap<QString, QString> colunas(Connection &c)
{
    // The map is a snapshot of the whole schema that can be compared before and after a run, or
    // between two databases. The default is the last part of the value on purpose: a '|' inside a
    // default's text then cannot shift the type, length, precision and scale that tipoReal reads
    // by position.
    QMap<QString, QString> m;
    // current_schema() keeps the system catalogs out of the result; without it their columns would
    // be listed beside the program's tables and the counts per table could no longer be trusted to
    // concern the upgrade alone.
    core::Result r = c.execRaw(QStringLiteral(
        "SELECT table_name, column_name, data_type, character_maximum_length, numeric_precision, "
        "numeric_scale, is_nullable, column_default FROM information_schema.columns "
        "WHERE table_schema = current_schema()"));
    for (int i = 0; i < r.rowCount(); ++i)
        m.insert(r.field(i, 0).asString() + QLatin1Char('.') + r.field(i, 1).asString(),
                 QStringList{r.field(i, 2).asString(), r.field(i, 3).asString(), r.field(i, 4).asString(),
                             r.field(i, 5).asString(), r.field(i, 6).asString(), r.field(i, 7).asString()}
                     .join(QLatin1Char('|')));
    return m;
}

// Declared type -> (data_type, length or precision,scale) as information_schema reports it.
QString tipoEsperado(QString t)
{
    // Lower case and the removal of blanks around an opening parenthesis bring spellings together
    // before the match: "varchar (100)" becomes "varchar(100)", and "INTEGER" becomes "integer".
    t = t.trimmed().toLower();
    t.replace(QRegularExpression(QStringLiteral("\\s*\\(\\s*")), QStringLiteral("("));
    // The expression is anchored at the start only, so "integer not null default 0" matches on its
    // first word and the rest is ignored. The order of the alternatives matters: the longer word
    // stands before its own prefix. With "char" ahead of "character", "character(50)" would match
    // as a bare "char" and lose its length; with "time" first, "time with time zone" would be cut
    // short in the same way.
    static const QRegularExpression re(QStringLiteral(
        "^(serial|integer|int|text|bytea|boolean|date|double precision|timestamp|time with time zone|time|"
        "varchar|character|char|numeric)(\\(([0-9]+)(,([0-9]+))?\\))?"));
    const auto m = re.match(t);
    // A type the expression does not know comes back with a leading "?". No name from
    // information_schema starts that way, so the comparison fails and the message shows the text
    // that could not be read, instead of the column passing unnoticed.
    if (!m.hasMatch())
        return QStringLiteral("?") + t;
    // For "numeric(10,2) default 0" the base is "numeric", group 3 holds 10 and group 5 holds 2.
    // Groups 2 and 4 only wrap the optional parts. For "varchar(50)" group 5 is empty, and for
    // "serial (key)" group 3 is empty too, because the parenthesis does not hold digits.
    const QString base = m.captured(1);
    const QString n1 = m.captured(3), n2 = m.captured(5);
    // In PostgreSQL serial is a shorthand for an integer column whose default draws from a
    // sequence, so the catalog reports plain integer for it.
    if (base == QLatin1String("serial") || base == QLatin1String("integer") || base == QLatin1String("int"))
        return QStringLiteral("integer");
    if (base == QLatin1String("varchar"))
        return QStringLiteral("character varying(%1)").arg(n1);
    // A character type declared without a length holds one character in PostgreSQL, and the
    // catalog reports that length as 1.
    if (base == QLatin1String("character") || base == QLatin1String("char"))
        return QStringLiteral("character(%1)").arg(n1.isEmpty() ? QStringLiteral("1") : n1);
    // A precision given without a scale means scale 0, so "numeric(8)" is expected as
    // "numeric(8,0)". A bare "numeric" has neither figure in the catalog and stays bare here as it
    // does in tipoReal.
    if (base == QLatin1String("numeric"))
        return n1.isEmpty() ? QStringLiteral("numeric") : QStringLiteral("numeric(%1,%2)").arg(n1, n2.isEmpty() ? QStringLiteral("0") : n2);
    if (base == QLatin1String("timestamp"))
        return QStringLiteral("timestamp without time zone");
    if (base == QLatin1String("time"))
        return QStringLiteral("time without time zone");
    // Names that the catalog spells as the scripts do, such as text, date, boolean, double
    // precision and time with time zone, need no translation.
    return base;
}

// Turns one value of the `colunas` map into the same form tipoEsperado produces, so the two can be
// compared as text. "character varying|4|||YES|" gives "character varying(4)" and
// "numeric||10|2|YES|0" gives "numeric(10,2)". For a column that is not in the map the caller
// passes an empty string and gets an empty string back, which matches no expected type.
QString tipoReal(const QString &info)
{
    const QStringList p = info.split(QLatin1Char('|'));
    const QString t = p.value(0);
    if (t == QLatin1String("character varying") || t == QLatin1String("character"))
        return QStringLiteral("%1(%2)").arg(t, p.value(1));
    // Precision is added for numeric alone. The catalog fills it in for integer and floating point
    // columns too, and adding it there would make "integer" differ from the expected text.
    if (t == QLatin1String("numeric") && !p.value(2).isEmpty())
        return QStringLiteral("numeric(%1,%2)").arg(p.value(2), p.value(3));
    return t;
}

// Splits at commas outside parentheses.
QStringList partes(const QString &s)
{
    // The depth counter keeps the comma of "numeric(10,2)" inside its part. "numero integer, valor
    // numeric(10,2) default 0" gives two parts, "numero integer" and "valor numeric(10,2) default
    // 0"; a plain split would give three and turn "2) default 0" into a column.
    QStringList out;
    int nivel = 0;
    QString cur;
    for (QChar ch : s) {
        if (ch == QLatin1Char('('))
            ++nivel;
        if (ch == QLatin1Char(')'))
            --nivel;
        if (ch == QLatin1Char(',') && nivel == 0) {
            out << cur.trimmed();
            cur.clear();
            continue;
        }
        cur += ch;
    }
    // The last part has no comma after it and is added here. A blank remainder, as left by a
    // closing comma, is not taken for a column.
    if (!cur.trimmed().isEmpty())
        out << cur.trimmed();
    return out;
}

// The keys whose values differ between two column maps (empty when equal).
QStringList diferencas(const QMap<QString, QString> &a, const QMap<QString, QString> &b)
{
    // Two passes are needed. The first goes through `a` and reports changed values and keys that
    // `b` lacks; the second reports keys found in `b` alone. A changed key is thus listed once, as
    // "key: value in a / value in b". Tests compare the result with an empty list, so a failure
    // prints just the columns that differ and not two whole schemas.
    QStringList d;
    for (auto it = a.cbegin(); it != a.cend(); ++it)
        if (b.value(it.key(), QStringLiteral("<missing>")) != it.value())
            d << it.key() + QStringLiteral(": ") + it.value() + QStringLiteral(" / ") + b.value(it.key(), QStringLiteral("<missing>"));
    for (auto it = b.cbegin(); it != b.cend(); ++it)
        if (!a.contains(it.key()))
            d << it.key() + QStringLiteral(": <missing> / ") + it.value();
    return d;
}

// One column read from the list above. `tipo` is already in the catalog's spelling, so it can be
// compared with what tipoReal returns.
struct ColunaEsperada {
    QString tabela, coluna, tipo;
};

// Reads the text list line by line, one table a line. The parser depends on the layout of those
// lines: the table name between the first pair of backticks, a header that ends at the first ": ",
// columns separated by commas, and one full stop at the end. A new table must be written in that
// form or its columns will be misread.
QVector<ColunaEsperada> colunasDosScripts()
{
    QVector<ColunaEsperada> v;
    for (const QString &linha : QString::fromUtf8(kTabelasDosScripts).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const int a = linha.indexOf(QLatin1Char('`'));
        const int b = linha.indexOf(QLatin1Char('`'), a + 1);
        const QString tabela = linha.mid(a + 1, b - a - 1);
        // The header holds the version and the key and can contain commas, as in "key id_material,
        // id_setor, id_empresa", so the columns are cut out from after the first ": " before
        // anything is split.
        QString lista = linha.mid(linha.indexOf(QStringLiteral(": ")) + 2).trimmed();
        // Just one character is removed. In "default 0.0." the final stop goes and the point
        // inside the number stays.
        if (lista.endsWith(QLatin1Char('.')))
            lista.chop(1);
        for (const QString &p : partes(lista)) {
            // The first blank parts the name from its declaration: "serie integer default 1" gives
            // the column "serie", and "integer default 1" goes on to tipoEsperado, which keeps
            // "integer". Null rules and defaults of the list are not compared.
            const int sp = p.indexOf(QLatin1Char(' '));
            v.append({tabela, p.left(sp), tipoEsperado(p.mid(sp + 1))});
        }
    }
    return v;
}

} // namespace

TEST(UpgradeVersions, ComparedNumberByNumber)
{
    struct Caso {
        const char *a, *b;
        int sinal;
    } casos[] = {
        {"2.9", "2.10", -1}, {"2.68.0.0", "2.68", 0}, {"2.100.0.0", "2.69.0.0", 1},
        {"2.69", "2.70", -1}, {"2.25", "2.24", 1},   {"2.31", "2.32", -1},
    };
    for (const Caso &c : casos) {
        const int r = TFmScriptsSql::compararVersoes(QString::fromLatin1(c.a), QString::fromLatin1(c.b));
        // Only the sign of the result is checked, reduced to -1, 0 or 1. The comparison is free to
        // return any positive or negative number, and callers should not rely on its size.
        EXPECT_EQ((r > 0) - (r < 0), c.sinal) << c.a << " vs " << c.b;
    }
    // The stored form has two more parts than the page names. Normalising takes off the trailing
    // ".0.0" so that a value read from the database can be compared with a page's version as text.
    EXPECT_EQ(TFmScriptsSql::normalizarVersao(QStringLiteral("2.68.0.0")), QStringLiteral("2.68"));
    EXPECT_EQ(TFmScriptsSql::normalizarVersao(QStringLiteral("2.9.0.0")), QStringLiteral("2.9"));
}

// The splitter must follow PostgreSQL's own lexical rules, since a script cut at the wrong
// semicolon would send two broken commands in place of one good one. The same function prepares
// the seed data of the tests below.
TEST(UpgradeSplitter, KeepsQuotedTextAndBodiesWhole)
{
    // The cases cover a semicolon in places where it does not end a command: after a doubled
    // quote, after a backslash-escaped quote in an E'' string, in a quoted identifier, in line
    // comments and nested block comments, and in bodies between $$ or $body$. "$1" must not be
    // taken for the start of such a body. Comments stay attached to the command that follows, a
    // stretch with nothing but blanks and comments yields no command, and the final semicolon is
    // optional.
    struct Caso {
        const char *script;
        QStringList esperado;
    } casos[] = {
        {"select 1; select 2;", {"select 1", "select 2"}},
        {"insert into t values ('a;b'); select 'it''s;';", {"insert into t values ('a;b')", "select 'it''s;'"}},
        {"select E'a\\';b';", {"select E'a\\';b'"}},
        {"select \"x;y\" from t", {"select \"x;y\" from t"}},
        {"-- note; here\nselect 1; /* a; /* b; */ c; */ select 2;",
         {"-- note; here\nselect 1", "/* a; /* b; */ c; */ select 2"}},
        {"create function f() returns int as $$ begin return 1; end; $$ language plpgsql; select 3;",
         {"create function f() returns int as $$ begin return 1; end; $$ language plpgsql", "select 3"}},
        {"do $body$ begin perform 1; end $body$; select $1;", {"do $body$ begin perform 1; end $body$", "select $1"}},
        {";;  -- only a comment\n ; ", {}},
        {"select 1", {"select 1"}},
    };
    for (const Caso &c : casos)
        EXPECT_EQ(TFmScriptsSql::separarComandos(QString::fromUtf8(c.script)), c.esperado) << c.script;
}

// Checks the script list as text, without a database. The runner and other tests depend on these
// rules: ascending order, and a version row at the end of each page.
TEST(UpgradeScripts, PagesInOrderEachEndingWithItsVersionRow)
{
    const auto &pags = TFmScriptsSql::paginas();
    // From 2.21 to 2.87 there are 67 numbers; 2.31 has no page, which leaves 66. Adding a page
    // means changing this count and the last version below.
    ASSERT_EQ(pags.size(), 66);
    EXPECT_EQ(pags.first().versao, QStringLiteral("2.21"));
    EXPECT_EQ(pags.last().versao, QStringLiteral("2.87"));
    for (int i = 0; i < pags.size(); ++i) {
        EXPECT_NE(pags[i].versao, QStringLiteral("2.31"));
        if (i > 0) {
            // Strictly ascending order also rules out the same version appearing twice.
            EXPECT_LT(TFmScriptsSql::compararVersoes(pags[i - 1].versao, pags[i].versao), 0);
        }
        const QStringList cmds = TFmScriptsSql::separarComandos(pags[i].texto);
        ASSERT_FALSE(cmds.isEmpty());
        // The row that records the version is the page's last command, so a page is logged as
        // applied after its other commands have had their turn. Placed earlier, it could mark a
        // page as done while part of it was still to come.
        EXPECT_TRUE(cmds.last().contains(QStringLiteral("insert into log_versao"))) << qPrintable(pags[i].versao);
        EXPECT_EQ(pags[i].texto.count(QStringLiteral("insert into log_versao")), 1) << qPrintable(pags[i].versao);
        EXPECT_TRUE(cmds.last().contains(QStringLiteral("'%1.0.0'").arg(pags[i].versao))) << qPrintable(pags[i].versao);
    }
}

// Runs the full upgrade once and shares the resulting database among the tests of this fixture,
// since repeating it for each would be slow. GoogleTest may run them in any order, so a test using
// it must leave tables and rows as it found them; the one that upgrades again does so to prove
// that nothing changes.
class UpgradeDb : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The static pointer takes over the connection from the unique_ptr and TearDownTestSuite
        // deletes it, closing the pair.
        s_novo = novoBanco(QStringLiteral("upg_full")).release();
        Mensagens m;
        s_res = new core::ResultadoAtualizacao(atualizar(*s_novo, m));
        // `m` ends with this function, so its errors are copied out for the tests. Its warnings
        // are not kept.
        s_erros = new QStringList(m.erros);
    }
    static void TearDownTestSuite()
    {
        delete s_novo;
        delete s_res;
        delete s_erros;
    }
    static Connection *s_novo;
    static core::ResultadoAtualizacao *s_res;
    static QStringList *s_erros;
};
// Static members declared in the class need these definitions outside it. They are null until
// SetUpTestSuite has run.
Connection *UpgradeDb::s_novo = nullptr;
core::ResultadoAtualizacao *UpgradeDb::s_res = nullptr;
QStringList *UpgradeDb::s_erros = nullptr;

// Compares the result with the page list itself, not with fixed numbers, so it keeps its meaning
// when pages are added. The run must have counted the database as new, executed as many scripts as
// there are pages, and ended at the last page's version both in its result and when the version is
// read back from the database.
TEST_F(UpgradeDb, EmptyDatabaseReachesTheLastVersionWithoutAFailingCommand)
{
    EXPECT_TRUE(s_res->ok);
    EXPECT_TRUE(s_res->bancoNovo);
    EXPECT_EQ(s_res->versaoFinal, TFmScriptsSql::paginas().last().versao);
    EXPECT_EQ(s_res->scriptsExecutados.size(), TFmScriptsSql::paginas().size());
    // The failed commands are printed one to a line, which points at the script to look into. `ok`
    // does not reveal them: a later test shows that a run with a failed command still reports
    // success.
    EXPECT_TRUE(s_res->comandosComFalha.isEmpty()) << qPrintable(s_res->comandosComFalha.join(QLatin1Char('\n')));
    EXPECT_TRUE(s_erros->isEmpty());
    EXPECT_EQ(TFmScriptsSql::versaoAtual(*s_novo), TFmScriptsSql::paginas().last().versao);
    // company 1 and its sector 1
    EXPECT_EQ(contar(*s_novo, QStringLiteral("select count(*) from empresas where emp_001=1")), 1);
    EXPECT_EQ(contar(*s_novo, QStringLiteral("select count(*) from setor_estoque where id_setor=1 and id_empresa=1 and descricao='ALMOXARIFADO'")), 1);
    // Two seeded rows. The test with two terminals expects the same number, so a page applied
    // twice would show up there as extra keyboards.
    EXPECT_EQ(contar(*s_novo, QStringLiteral("select count(*) from teclados")), 2);
}

// Works in two directions. The listed columns must exist with their types, and then the number of
// columns in each of these tables must match, so a column that someone adds in a script without
// adding it here makes the test fail as well.
TEST_F(UpgradeDb, TablesCreatedByTheScriptsHaveTheirColumnsAndTypes)
{
    const auto reais = colunas(*s_novo);
    const auto esperadas = colunasDosScripts();
    // Guards the loop below against passing for lack of work: if the list were misread and came
    // out short, fewer columns would be checked and no one would notice.
    ASSERT_GT(esperadas.size(), 450);
    QMap<QString, QStringList> porTabela;
    for (const ColunaEsperada &e : esperadas) {
        // Keeps the names by table so that the number of listed columns is at hand for the count
        // further down.
        porTabela[e.tabela] << e.coluna;
        const QString chave = e.tabela + QLatin1Char('.') + e.coluna;
        // Stops at the first absent column. Its type would otherwise be compared as an empty
        // string, giving a message that hides the real cause.
        ASSERT_TRUE(reais.contains(chave)) << qPrintable(chave);
        // The bank entries' compensation state has four values, so it is a number.
        const QString tipo = chave == QLatin1String("tipo_movimento.compensado") ? QStringLiteral("integer") : e.tipo;
        EXPECT_EQ(tipoReal(reais.value(chave)), tipo) << qPrintable(chave);
    }
    // Columns later scripts add to these tables.
    const QMap<QString, QString> acrescidas = {
        {QStringLiteral("auditoria.hora"), QStringLiteral("time with time zone")},
        {QStringLiteral("nota_entrada_item.margem"), QStringLiteral("double precision")},
        {QStringLiteral("nota_entrada_item.valor_venda"), QStringLiteral("double precision")},
        {QStringLiteral("nota_entrada_item.tipo_item"), QStringLiteral("character varying(1)")},
        {QStringLiteral("nota_entrada_item.id_composicao"), QStringLiteral("integer")},
        {QStringLiteral("pedidos_ifood.bairro"), QStringLiteral("character varying(500)")},
        {QStringLiteral("ifood_cupom.id_food"), QStringLiteral("character varying(100)")},
        {QStringLiteral("tipo_movimento.id_contacorrente"), QStringLiteral("integer")},
        {QStringLiteral("sat_monitor.id_empresa"), QStringLiteral("integer")},
        {QStringLiteral("nota_saida.protocolo_denegacao"), QStringLiteral("character varying(20)")},
        {QStringLiteral("nota_saida.motivo_denegacao"), QStringLiteral("character varying(255)")},
        {QStringLiteral("nota_saida.data_denegacao"), QStringLiteral("timestamp without time zone")},
    };
    for (auto it = acrescidas.cbegin(); it != acrescidas.cend(); ++it)
        EXPECT_EQ(tipoReal(reais.value(it.key())), it.value()) << qPrintable(it.key());
    // No column beyond those.
    for (auto it = porTabela.cbegin(); it != porTabela.cend(); ++it) {
        // `n` counts the real columns and `extra` those added by later scripts, a true comparison
        // adding 1. The dot at the end of the prefix keeps `nota_entrada` from also counting
        // `nota_entrada_item`. For `auditoria` the list has 9 columns and the map above adds
        // `hora`, so 10 are expected. The `nota_saida` entries of that map have their types
        // checked but take no part here, as that table is not in the list.
        int n = 0, extra = 0;
        for (auto r = reais.cbegin(); r != reais.cend(); ++r)
            n += r.key().startsWith(it.key() + QLatin1Char('.'));
        for (auto a = acrescidas.cbegin(); a != acrescidas.cend(); ++a)
            extra += a.key().startsWith(it.key() + QLatin1Char('.'));
        EXPECT_EQ(n, it.value().size() + extra) << qPrintable(it.key());
    }

    // Patterned tables: the weekly promotion and the interstate rates.
    const char *dias[] = {"seg", "ter", "qua", "qui", "sex", "sab", "dom"};
    // Seven days by six sizes makes 42 discount columns besides the seven day flags. Building the
    // names here keeps the pattern visible; a new size has to be added to this array for its
    // columns to be checked.
    const char *tams[] = {"padrao", "tam_p", "tam_m", "tam_g", "tam_gg", "tam_extra"};
    for (const char *d : dias) {
        EXPECT_EQ(tipoReal(reais.value(QStringLiteral("promocao.dia_%1").arg(QLatin1String(d)))), QStringLiteral("boolean"));
        for (const char *t : tams)
            EXPECT_EQ(tipoReal(reais.value(QStringLiteral("promocao.desconto_%1_%2").arg(QLatin1String(d), QLatin1String(t)))),
                      QStringLiteral("numeric(15,2)"));
    }
    for (const char *k : {"mesa", "delivery", "comanda", "balcao", "pdv"})
        EXPECT_EQ(tipoReal(reais.value(QStringLiteral("promocao.tipo_%1").arg(QLatin1String(k)))), QStringLiteral("boolean"));
    // 27 codes, and the same number is expected as rows of `aliquotas` below. Column names use the
    // code in lower case, as in c_sp.
    const QStringList ufs = QStringLiteral("AC AL AM AP BA CE DF ES GO MA MT MS MG PA PB PR PE PI RN RS RJ RO RR SC SP SE TO").split(QLatin1Char(' '));
    for (const QString &uf : ufs)
        EXPECT_EQ(tipoReal(reais.value(QStringLiteral("aliquotas.c_") + uf.toLower())), QStringLiteral("numeric(10,2)")) << qPrintable(uf);
    EXPECT_EQ(contar(*s_novo, QStringLiteral("select count(*) from aliquotas")), 27);
}

// Looks at the state after the last script. Some of these columns pass through another type on the
// way, so a failure here can come from a later page as well as from the one that first created the
// column.
TEST_F(UpgradeDb, ColumnsChangedByTheScriptsHaveTheirFinalTypes)
{
    const auto reais = colunas(*s_novo);
    const QMap<QString, QString> casos = {
        {QStringLiteral("venda.troco_ifood"), QStringLiteral("numeric(15,2)")},
        {QStringLiteral("venda.nfce_numero"), QStringLiteral("integer")},
        {QStringLiteral("venda.nfce_serie"), QStringLiteral("integer")},
        {QStringLiteral("venda.nfce_chave_pendente"), QStringLiteral("character varying(44)")},
        {QStringLiteral("nota_saida_item.xped"), QStringLiteral("character varying(20)")},
        {QStringLiteral("empresas.empresa_id_hot"), QStringLiteral("character varying(100)")},
        {QStringLiteral("vendaitem.ite_006"), QStringLiteral("character varying(1000)")},
        {QStringLiteral("materiais.mat_003"), QStringLiteral("character varying(100)")},
        {QStringLiteral("cest.cest_descricao"), QStringLiteral("character varying(1000)")},
        {QStringLiteral("ibpt.descricao"), QStringLiteral("character varying(500)")},
        {QStringLiteral("movimentoestoque.data"), QStringLiteral("timestamp without time zone")},
        {QStringLiteral("materiais.servepessoas"), QStringLiteral("character varying(1)")},
        {QStringLiteral("materiais.id_setor"), QStringLiteral("integer")},
        {QStringLiteral("log_versao.id"), QStringLiteral("integer")},
        {QStringLiteral("ibpt.ibpt_001"), QStringLiteral("integer")},
        {QStringLiteral("venda.total_custo"), QStringLiteral("numeric(10,2)")},
        {QStringLiteral("empresas.perc_red"), QStringLiteral("numeric(10,2)")},
    };
    for (auto it = casos.cbegin(); it != casos.cend(); ++it)
        EXPECT_EQ(tipoReal(reais.value(it.key())), it.value()) << qPrintable(it.key());
    EXPECT_EQ(tipoReal(reais.value(QStringLiteral("mesa.ambiente"))), QStringLiteral("integer"));
    // Columns that must be gone at the end. Two of them, materiais.mat_016 and composicao.estoque,
    // held stock that the migration test further down follows into the sector tables, so their
    // removal is correct only after that move.
    for (const char *gone : {"materiais.mat_016", "composicao.estoque", "empresas.ramo_atividade",
                             "empresas.b_utiliza_margem_preco_prazo", "materiais.valor_promocao", "clientes.obs_financeiro"})
        EXPECT_FALSE(reais.contains(QLatin1String(gone))) << gone;
    EXPECT_TRUE(reais.contains(QStringLiteral("clientes.tipo_cliente")));
}

TEST_F(UpgradeDb, EveryTableTheProgramUsesExists)
{
    // The pieces are joined by the compiler into one string, so each line except the last ends
    // with a blank. Without it the last name of one line and the first of the next would merge
    // into a table that does not exist.
    const QStringList tabelas = QStringLiteral(
        "venda vendaitem vendaitemopcional mesa venda_pag_antecipado trocogarcom encerravenda encerravendaitem "
        "caixa caixaitem creceber creceber_parcela movimentocontacliente movimentocontacorrente contacorrente "
        "cpagar conta condicaopagamento condicaopagamentoparcela formapgto materiais categoria unidades composicao "
        "materiais_composicao opcional movimentoestoque movimento_estoque_composicao empresas usuarios clientes "
        "fornecedor bairro cidades estados paises ceps ncm cest ibpt cfop nota_saida nota_saida_item "
        "nota_saida_doc_referenciado nota_saida_duplicata nota_saida_pagamentos layout_cons log_versao "
        "desc_tamanho_material devolucaoitem cst_icms csosn_icms cst_pis cst_cofins origem_mercadoria "
        "regime_tributario promocao aliquotas reserva_id").split(QLatin1Char(' '));
    for (const QString &t : tabelas)
        EXPECT_EQ(contar(*s_novo, QStringLiteral("select count(*) from information_schema.tables where table_schema=current_schema() and table_name='%1'").arg(t)), 1)
            << qPrintable(t);
    // Functions are counted by name alone, without their arguments. Exactly one is expected, so
    // the check also fails when a script changes a function's parameters and leaves the former
    // overload beside the new one.
    for (const char *f : {"fn_situacoes", "fn_total_itens_venda", "fn_saldo_caixa", "fn_nome_dia_semana",
                          "fn_string_opcionais", "fn_total_custo_venda", "fn_calcula_total_venda",
                          "enviar_carga_parcial", "fajusta_id_mapa", "fmudasync", "configuracoes_data_atualizado"})
        EXPECT_EQ(contar(*s_novo, QStringLiteral("select count(*) from pg_proc where proname='%1'").arg(QLatin1String(f))), 1) << f;
    for (const char *v : {"view_orbelo", "vw_ifood_events"})
        EXPECT_EQ(contar(*s_novo, QStringLiteral("select count(*) from information_schema.views where table_name='%1'").arg(QLatin1String(v))), 1) << v;
    EXPECT_EQ(contar(*s_novo, QStringLiteral("select count(*) from pg_extension where extname='unaccent'")), 1);
    // The phone lookup's trigram indexes, one per phone column.
    EXPECT_EQ(contar(*s_novo, QStringLiteral("select count(*) from pg_extension where extname='pg_trgm'")), 1);
    // The operator class is checked in the index definition because a plain index on the same
    // column would carry the same name pattern but could not serve a search for part of a number.
    EXPECT_EQ(contar(*s_novo, QStringLiteral("select count(*) from pg_indexes where tablename='clientes' and indexname like 'ix_clientes_fone_%' "
                                             "and indexdef like '%gin_trgm_ops%'")),
              5);
    const QString reserva = colunas(*s_novo).value(QStringLiteral("reserva_id.chave"));
    EXPECT_EQ(tipoReal(reserva), QStringLiteral("character varying(400)"));
}

// The program can run the upgrade on a database that is already up to date, so that case must be
// without effect. Schema, number of logged versions and messages are compared with the state
// before. `bancoNovo` is false now because the version log is already there.
TEST_F(UpgradeDb, SecondRunChangesNothing)
{
    const auto antes = colunas(*s_novo);
    const int linhas = contar(*s_novo, QStringLiteral("select count(*) from log_versao"));
    Mensagens m;
    const auto res = atualizar(*s_novo, m);
    EXPECT_TRUE(res.ok);
    EXPECT_FALSE(res.bancoNovo);
    EXPECT_TRUE(res.scriptsExecutados.isEmpty());
    EXPECT_EQ(diferencas(colunas(*s_novo), antes), QStringList());
    EXPECT_EQ(contar(*s_novo, QStringLiteral("select count(*) from log_versao")), linhas);
    EXPECT_TRUE(m.erros.isEmpty());
    EXPECT_TRUE(m.avisos.isEmpty());
}

// The files can be applied with psql alone, and this compares the outcome with the runner's. It
// guards against commands that work only because of how the runner splits or sends them. The
// comparison covers columns with their types, null rules and defaults, not the rows.
TEST_F(UpgradeDb, ApplyingTheFilesByHandGivesTheSameSchema)
{
    const QString psql = QStandardPaths::findExecutable(QStringLiteral("psql"));
    if (psql.isEmpty())
        GTEST_SKIP() << "psql not found";
    auto c = novoBanco(QStringLiteral("upg_psql"));
    // base.sql comes first because the numbered pages change tables it creates. The rest follows
    // the order of the page list; psql runs its -f files in the order given and in a single
    // session.
    QStringList arquivos{QStringLiteral("base.sql")};
    for (const auto &p : TFmScriptsSql::paginas())
        arquivos << p.versao + QStringLiteral(".sql");
    const QString pasta = testsupport::pastaFonte() + QStringLiteral("/core/sql");
    // -X keeps a personal psqlrc from changing the outcome and -q silences the notices of success.
    // Only the database name is passed on: host, port and user are those psql takes from its
    // environment or its defaults.
    QStringList args{QStringLiteral("-q"), QStringLiteral("-X"), QStringLiteral("-d"), c->params().database};
    for (const QString &a : arquivos)
        args << QStringLiteral("-f") << pasta + QLatin1Char('/') + a;
    QProcess p;
    p.start(psql, args);
    // Waits up to 120000 ms, two minutes, for all files together. The exit code means nothing
    // before the process has ended, hence the assertion.
    ASSERT_TRUE(p.waitForFinished(120000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().constData();
    // By default psql carries on after a failed SQL command and can still exit with 0. The error
    // output is therefore searched as well, since the exit code alone does not prove that the
    // commands went through.
    EXPECT_FALSE(QString::fromUtf8(p.readAllStandardError()).contains(QStringLiteral("ERROR")));
    EXPECT_EQ(diferencas(colunas(*c), colunas(*s_novo)), QStringList());
}

// Starts from a real older state, made by the runner itself up to 2.66, and checks that the second
// run picks up right after it: 2.66 is not repeated and no later page is left out.
TEST(UpgradeRunner, DatabaseAt266GetsExactlyTheLaterScripts)
{
    auto c = novoBanco(QStringLiteral("upg_266"));
    Mensagens m;
    ASSERT_TRUE(atualizar(*c, m, QStringLiteral("2.66")).ok);
    EXPECT_EQ(TFmScriptsSql::versaoAtual(*c), QStringLiteral("2.66"));
    // The expected list is derived from the pages, so it follows the list as it grows. With pages
    // up to 2.87 it holds 21 versions.
    QStringList depois;
    for (const auto &p : TFmScriptsSql::paginas())
        if (TFmScriptsSql::compararVersoes(p.versao, QStringLiteral("2.66")) > 0)
            depois << p.versao;
    ASSERT_GE(depois.size(), 4);
    // The first three are written out by hand. If the comparison of versions were wrong, the
    // derived list and the runner could be wrong in the same way and still agree; these fixed
    // values would not.
    EXPECT_EQ(depois.mid(0, 3), (QStringList{QStringLiteral("2.67"), QStringLiteral("2.68"), QStringLiteral("2.69")}));
    const int antes = contar(*c, QStringLiteral("select count(*) from log_versao"));
    const auto res = atualizar(*c, m);
    EXPECT_TRUE(res.ok);
    EXPECT_EQ(res.versaoInicial, QStringLiteral("2.66"));
    EXPECT_EQ(res.scriptsExecutados, depois);
    // One log row for each script that ran, and none for those already applied.
    EXPECT_EQ(contar(*c, QStringLiteral("select count(*) from log_versao")), antes + depois.size());
    core::Result r = c->execRaw(QStringLiteral("select versao from log_versao order by id desc limit %1").arg(depois.size()));
    ASSERT_EQ(r.rowCount(), depois.size());
    for (int i = 0; i < depois.size(); ++i)
        EXPECT_EQ(r.field(i, 0).asString(), depois[depois.size() - 1 - i] + QStringLiteral(".0.0"));
    // The same collector served both runs, so this covers the first one too.
    EXPECT_TRUE(m.erros.isEmpty());
}

// Covers an older program opened on a database that a newer one has already upgraded. That is not
// an error: the run succeeds, leaves the database alone and gives a single warning that names the
// version found.
TEST(UpgradeRunner, NewerDatabaseRunsNothingAndWarnsOnce)
{
    auto c = novoBanco(QStringLiteral("upg_newer"));
    Mensagens m;
    ASSERT_TRUE(atualizar(*c, m).ok);
    // A version above the last page is written by hand, since no script can produce it. The value
    // has the four-part form of the other rows, while the warning is checked for "2.99".
    c->execRaw(QStringLiteral("insert into log_versao (versao, data_lancamento, data_atualizacao) values ('2.99.0.0', '2024-01-01', localtimestamp)"));
    const int antes = contar(*c, QStringLiteral("select count(*) from log_versao"));
    Mensagens m2;
    const auto res = atualizar(*c, m2);
    EXPECT_TRUE(res.ok);
    EXPECT_TRUE(res.bancoMaisNovo);
    EXPECT_TRUE(res.scriptsExecutados.isEmpty());
    EXPECT_EQ(m2.avisos.size(), 1);
    EXPECT_TRUE(m2.avisos.value(0).contains(QStringLiteral("2.99")));
    EXPECT_TRUE(m2.erros.isEmpty());
    EXPECT_EQ(contar(*c, QStringLiteral("select count(*) from log_versao")), antes);
}

// A database that has tables but whose version cannot be placed on the upgrade path must be left
// alone, because the base schema could collide with what is there. This sets it apart from an
// empty database, which is treated as new.
TEST(UpgradeRunner, DatabaseOlderThanTheBaseOrWithoutVersionIsRefused)
{
    // Three ways to be refused: tables but no version log, a version log at 2.19 that lies below
    // the first page 2.21, and a version log without rows. `preparo` may hold several commands and
    // goes through the splitter.
    struct Caso {
        const char *nome;
        const char *preparo;
    } casos[] = {
        {"upg_noversion", "create table alguma (id integer)"},
        {"upg_old", "create table log_versao (versao varchar(10), data_lancamento date, data_atualizacao timestamp);"
                    "insert into log_versao values ('2.19.0.0', '2017-01-01', localtimestamp)"},
        {"upg_emptylog", "create table log_versao (versao varchar(10), data_lancamento date, data_atualizacao timestamp)"},
    };
    for (const Caso &k : casos) {
        auto c = novoBanco(QLatin1String(k.nome));
        for (const QString &cmd : TFmScriptsSql::separarComandos(QString::fromUtf8(k.preparo)))
            c->execRaw(cmd);
        Mensagens m;
        const auto res = atualizar(*c, m);
        EXPECT_FALSE(res.ok) << k.nome;
        // An assertion, since the next two lines read the first element. One message is expected,
        // not one per script that did not run.
        ASSERT_EQ(m.erros.size(), 1) << k.nome;
        EXPECT_TRUE(m.erros[0].startsWith(QStringLiteral("Erro : "))) << k.nome;
        EXPECT_TRUE(m.erros[0].endsWith(QStringLiteral("\nNão foi possível atualizar o banco de dados"))) << k.nome;
        // `venda` is part of an upgraded database, so its absence shows that the refusal came
        // before any of the schema was laid down.
        EXPECT_EQ(contar(*c, QStringLiteral("select count(*) from information_schema.tables where table_schema=current_schema() and table_name='venda'")), 0);
    }
}

// Sets the rule for a command that fails: it is noted and skipped, the rest of its script and the
// later scripts go on, and the run as a whole still counts as successful. The result, the warning
// and the log file each have to tell of it.
TEST(UpgradeRunner, FailingCommandIsSkippedAndTheLaterScriptsStillRun)
{
    auto c = novoBanco(QStringLiteral("upg_fail"));
    Mensagens m;
    ASSERT_TRUE(atualizar(*c, m, QStringLiteral("2.56")).ok);
    // 2.57 adds this column: make that command fail.
    c->execRaw(QStringLiteral("alter table empresas add column loja_id_ifood integer"));
    // Sends the log to a temporary directory that is removed when the test ends, so the test finds
    // exactly its own file there. The application directory is a global setting and is put back
    // right after the run, before the assertions, since an assertion that fails leaves the
    // function at once and would pass the setting on to later tests.
    QTemporaryDir home;
    core::setAppDir(home.path());
    Mensagens m2;
    const auto res = atualizar(*c, m2);
    core::setAppDir({});
    EXPECT_TRUE(res.ok);
    ASSERT_EQ(res.comandosComFalha.size(), 1);
    // Entries begin with the version and ": ", six characters for "2.57: ". The check of the log
    // line below cuts off that same prefix with mid(6); a version of another length would need
    // another number there.
    EXPECT_TRUE(res.comandosComFalha[0].startsWith(QStringLiteral("2.57: ")));
    EXPECT_EQ(res.scriptsComFalha, QStringList{QStringLiteral("2.57")});
    EXPECT_EQ(res.versaoFinal, TFmScriptsSql::paginas().last().versao);
    // The user is told once which script had failures; the command and its SQL error are in the day's log.
    EXPECT_TRUE(m.avisos.isEmpty());
    EXPECT_TRUE(m2.erros.isEmpty());
    ASSERT_EQ(m2.avisos.size(), 1);
    EXPECT_TRUE(m2.avisos[0].contains(QStringLiteral("versão(ões) 2.57."))) << qPrintable(m2.avisos[0]);
    const QStringList logs = QDir(home.filePath(QStringLiteral("Log"))).entryList(QDir::Files);
    ASSERT_EQ(logs.size(), 1);
    QFile log(home.filePath(QStringLiteral("Log/")) + logs[0]);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    // Log lines end with a carriage return and a line feed. One failure must give exactly one
    // line, even if the SQL error itself has several.
    const QStringList linhas = QString::fromUtf8(log.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_EQ(linhas.size(), 1);
    EXPECT_TRUE(linhas[0].contains(QStringLiteral("ATUALIZACAO 2.57"))) << qPrintable(linhas[0]);
    EXPECT_TRUE(linhas[0].contains(QStringLiteral("loja_id_ifood"))) << qPrintable(linhas[0]);
    // simplified() turns line breaks and runs of blanks into single blanks, which is the form the
    // text has in the log, while the result keeps it as it came. Without it a message of several
    // lines would not match.
    EXPECT_TRUE(linhas[0].endsWith(res.comandosComFalha[0].mid(6).simplified())) << qPrintable(linhas[0]);
    // The version row of the script with the failure is still written, so the next start does not
    // run 2.57 again. The table below is created by 2.58 and proves that the run went on past it.
    EXPECT_EQ(contar(*c, QStringLiteral("select count(*) from log_versao where versao='2.57.0.0'")), 1);
    EXPECT_EQ(contar(*c, QStringLiteral("select count(*) from information_schema.tables where table_name='sat_monitor'")), 1);
}

// Both threads begin on the same empty database. Whichever comes second has to find the work done
// or wait for it, and must not apply a page again. Both are expected to report success, with no
// failed commands and no errors.
TEST(UpgradeRunner, TwoTerminalsStartingTogetherUpgradeOnce)
{
    auto params = testsupport::TestDatabase::instance().createEmptyDatabase(QStringLiteral("upg_race"));
    std::atomic<int> ok{0}, falhas{0};
    // Each thread has its own connection, collector and runner, as two separate terminals would.
    // What they share is the connection parameters, which they only read, and the two atomic
    // counters.
    auto rodar = [&] {
        Connection c;
        c.open(params);
        Mensagens m;
        TFmScriptsSql runner(m.avisos_());
        const auto res = runner.AtualizarBD(c);
        // Adds 1 for a successful run, so two are expected in the end.
        ok += res.ok;
        falhas += res.comandosComFalha.size() + m.erros.size();
    };
    std::thread a(rodar), b(rodar);
    a.join();
    b.join();
    EXPECT_EQ(ok.load(), 2);
    EXPECT_EQ(falhas.load(), 0);
    Connection c;
    c.open(params);
    // One row per page and one more: 66 + 1 = 67. A page run by both threads would log its version
    // twice and raise the count.
    EXPECT_EQ(contar(c, QStringLiteral("select count(*) from log_versao")), TFmScriptsSql::paginas().size() + 1);
    EXPECT_EQ(contar(c, QStringLiteral("select count(*) from teclados")), 2);
}

// Goes through the versions in steps. Before a script that moves data, the database is brought to
// the version just below it and filled in the old layout; then the script runs and its effect is
// read. The data stays in place throughout, so a later step also shows that earlier results
// survive.
TEST(UpgradeMigrations, DataMovesAsEachScriptSays)
{
    auto c = novoBanco(QStringLiteral("upg_data"));
    Mensagens m;
    // 2.26 is the last version before the sector tables, so stock is still held in
    // materiais.mat_016 and composicao.estoque and the seed can write to them.
    ASSERT_TRUE(atualizar(*c, m, QStringLiteral("2.26")).ok);
    // The rows are chosen to part the cases: stock above, at and below zero, the same material
    // number in two companies, a CEST that is empty or null, NCM codes that match in full, by
    // their first four digits or not at all, and one sale item with status 2 among items with
    // status 4.
    const char *seed = R"(
        insert into empresas (emp_001, emp_002) values (2, 'SEGUNDA');
        insert into materiais (mat_001, emp_001, mat_003, mat_012, mat_016, ncm, cest) values
            (1, 1, 'A', 2.50, 10.5, '22021000', ''),
            (2, 1, 'B', 1.00, 0, '21069090', null),
            (3, 1, 'C', 3.00, -2, '99999999', ''),
            (1, 2, 'D', 4.00, 7, null, null);
        insert into composicao (id_composicao, id_empresa, descricao, estoque) values (1, 1, 'FARINHA', 3.25), (2, 1, 'SAL', 0);
        insert into cest (cest_codigo, ncm_codigo, cest_descricao) values ('0300700', '22021000', 'AGUA'), ('1700100', '2106', 'PREPARACOES');
        insert into ibpt (ncm, descricao) values ('01', 'x'), ('02', 'y'), ('03', 'z');
        insert into venda (ven_001, emp_001, sit_001) values (1, 1, 1), (2, 1, 1);
        insert into vendaitem (emp_001, ven_001, ite_001, mat_001, ite_002, ite_005, sit_001) values
            (1, 1, 1, 1, 2, 10, 4), (1, 1, 2, 3, 1, 5, 4), (1, 1, 3, 2, 5, 5, 2), (1, 2, 1, 2, 3, 3, 4);
    )";
    for (const QString &cmd : TFmScriptsSql::separarComandos(QString::fromUtf8(seed)))
        c->execRaw(cmd);

    ASSERT_TRUE(atualizar(*c, m, QStringLiteral("2.27")).ok);
    core::Result r = c->execRaw(QStringLiteral(
        "select id_material, id_empresa, id_setor, quantidade::text from setor_estoque_material order by id_empresa, id_material"));
    // Four materials give three rows. Material 2 had a stock of 0 and gets none, whereas the -2 of
    // material 3 is carried over with its sign. In the query's order the rows are material 1 and 3
    // of company 1, then material 1 of company 2.
    ASSERT_EQ(r.rowCount(), 3);
    EXPECT_EQ(r.field(0, 0).asInt(), 1);
    EXPECT_EQ(r.field(0, 2).asInt(), 1);
    EXPECT_EQ(r.field(0, 3).asString(), QStringLiteral("10.500"));
    EXPECT_EQ(r.field(1, 0).asInt(), 3);
    EXPECT_EQ(r.field(1, 3).asString(), QStringLiteral("-2.000"));
    EXPECT_EQ(r.field(2, 1).asInt(), 2);
    EXPECT_EQ(r.field(2, 3).asString(), QStringLiteral("7.000"));
    // The sector is set on all four materials, including the one with no stock row.
    EXPECT_EQ(contar(*c, QStringLiteral("select count(*) from materiais where id_setor = 1")), 4);
    EXPECT_EQ(c->execRaw(QStringLiteral("select quantidade::text from setor_estoque_composicao where id_composicao=1 and id_setor=1")).field(0, 0).asString(),
              QStringLiteral("3.250"));
    // SAL had a stock of 0, so FARINHA's row is the only one, as with the materials.
    EXPECT_EQ(contar(*c, QStringLiteral("select count(*) from setor_estoque_composicao")), 1);
    // Sector 1 exists once for each of the two companies, since the sector's key includes the
    // company.
    EXPECT_EQ(contar(*c, QStringLiteral("select count(*) from setor_estoque where id_setor=1")), 2);
    // The helper function of this migration must not remain in the database afterwards.
    EXPECT_EQ(contar(*c, QStringLiteral("select count(*) from pg_proc where proname='fn_move_estoque_setor'")), 0);

    ASSERT_TRUE(atualizar(*c, m, QStringLiteral("2.35")).ok);
    r = c->execRaw(QStringLiteral("select mat_001, emp_001, cest from materiais order by emp_001, mat_001"));
    // Sorted by company and then material, so rows 0 to 2 are materials A, B and C of company 1
    // and row 3 is D of company 2, which had neither an NCM nor a CEST. B's NCM 21069090 is found
    // through the entry for 2106.
    ASSERT_EQ(r.rowCount(), 4);
    EXPECT_EQ(r.field(0, 2).asString(), QStringLiteral("0300700"));   // by the full NCM
    EXPECT_EQ(r.field(1, 2).asString(), QStringLiteral("1700100"));   // by its first four digits
    EXPECT_EQ(r.field(2, 2).asString(), QStringLiteral("0100100"));   // none found
    EXPECT_EQ(r.field(3, 2).asString(), QStringLiteral("0100100"));
    EXPECT_EQ(contar(*c, QStringLiteral("select count(*) from materiais where coalesce(trim(cest), '') = ''")), 0);

    ASSERT_TRUE(atualizar(*c, m, QStringLiteral("2.40")).ok);
    r = c->execRaw(QStringLiteral("select ibpt_001 from ibpt order by ibpt_001"));
    ASSERT_EQ(r.rowCount(), 3);
    // The three rows were inserted before the column was there. The script has to number them
    // without gaps or repeats, starting at 1.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(r.field(i, 0).asInt(), i + 1);

    ASSERT_TRUE(atualizar(*c, m, QStringLiteral("2.46")).ok);
    // sale 1: 2 x 2.50 + 1 x 3.00 (the cancelled item does not count); sale 2: 3 x 1.00
    EXPECT_EQ(c->execRaw(QStringLiteral("select total_custo::text from venda where ven_001=1")).field(0, 0).asString(), QStringLiteral("8.00"));
    // Material 2 costs 1.00 in mat_012. Its 5 units in sale 1 belong to the item with status 2 and
    // are left out there, while the 3 units of sale 2 count.
    EXPECT_EQ(c->execRaw(QStringLiteral("select total_custo::text from venda where ven_001=2")).field(0, 0).asString(), QStringLiteral("3.00"));
    EXPECT_TRUE(c->execRaw(QStringLiteral("select fn_total_custo_venda(1, 1) = 8")).field(0, 0).asBool());

    ASSERT_TRUE(atualizar(*c, m, QStringLiteral("2.63")).ok);
    // Gives one material a value of its own before later scripts touch the column. Near the end of
    // the test it must still be 5, while a material that was left alone reads 0.
    c->execRaw(QStringLiteral("update materiais set qtdeproximogratis = 5 where mat_001 = 1 and emp_001 = 1"));
    ASSERT_TRUE(atualizar(*c, m, QStringLiteral("2.64")).ok);
    // All four existing materials get the value '1', not just those inserted later. The flags
    // checked below must not be true for any of them.
    EXPECT_EQ(contar(*c, QStringLiteral("select count(*) from materiais where servepessoas = '1'")), 4);
    EXPECT_EQ(contar(*c, QStringLiteral("select count(*) from materiais where vegetariano or gluten or organico or bebidaalcolica")), 0);
    // Written in the first layout, where date and time are two columns. The row is there to be
    // carried into the layout that the later scripts bring.
    c->execRaw(QStringLiteral("insert into auditoria (data, hora, usuario, operacao, descricao, tabela, empresa) "
                              "values ('2023-05-01', '10:30:00', 1, 2, 'ALTEROU', 'materiais', 1)"));

    c->execRaw(QStringLiteral("insert into contacorrente (id_contacorrente, id_empresa, agencia, conta, banco) values (1, 1, '1', '2', 'B')"));
    // Inserted while `compensado` is still a boolean. One row of each value is needed to see that
    // the change to a number maps both of them, and the amounts 10 and 20 tell the rows apart
    // later.
    c->execRaw(QStringLiteral("insert into tipo_movimento (id_empresa, valor, compensado, id_situacao) values (1, 10, true, 4), (1, 20, false, 4)"));
    // Gives company 1 its current NFC-e series and number, which the scripts have to copy into
    // `series`. Lost here, the numbering would start again from the beginning.
    c->execRaw(QStringLiteral("update empresas set serie_nfce = 3, numero_nfce = 120 where emp_001 = 1"));
    ASSERT_TRUE(atualizar(*c, m).ok);
    EXPECT_TRUE(m.erros.isEmpty());
    r = c->execRaw(QStringLiteral("select id, serie, sequencial from series"));
    // One row, with id 1, series 3 and number 120, taken from the company row updated above.
    ASSERT_EQ(r.rowCount(), 1);
    EXPECT_EQ(r.field(0, 0).asInt(), 1);
    EXPECT_EQ(r.field(0, 1).asInt(), 3);
    EXPECT_EQ(r.field(0, 2).asInt(), 120);
    // the audit row made in the first layout is kept by the second one
    r = c->execRaw(QStringLiteral("select data::text, descricao, tabela from auditoria"));
    ASSERT_EQ(r.rowCount(), 1);
    // The separate date 2023-05-01 and time 10:30:00 have become a single timestamp, so the time
    // of day is not lost when the column changes its type.
    EXPECT_EQ(r.field(0, 0).asString(), QStringLiteral("2023-05-01 10:30:00"));
    EXPECT_EQ(r.field(0, 1).asString(), QStringLiteral("ALTEROU"));
    EXPECT_EQ(contar(*c, QStringLiteral("select qtdeproximogratis from materiais where mat_001=1 and emp_001=1")), 5);
    EXPECT_EQ(contar(*c, QStringLiteral("select qtdeproximogratis from materiais where mat_001=2 and emp_001=1")), 0);
    // bank entries: compensated (true) becomes 0, pending (false) becomes 1
    r = c->execRaw(QStringLiteral("select valor::int, compensado from tipo_movimento order by valor"));
    // Ordered by amount, row 0 is the 10 that was true and row 1 the 20 that was false.
    ASSERT_EQ(r.rowCount(), 2);
    EXPECT_EQ(r.field(0, 1).asInt(), 0);
    EXPECT_EQ(r.field(1, 1).asInt(), 1);
    // The insert is itself the check: 3 fits into the column only now that it holds a number, and
    // the row also uses the account column added by a later script.
    c->execRaw(QStringLiteral("insert into tipo_movimento (id_empresa, id_contacorrente, valor, compensado, id_situacao) values (1, 1, 5, 3, 4)"));
    // events are stored without a code of their own
    c->execRaw(QStringLiteral("insert into ifood_ped_evento (correlation_id, status_code, data_ifood, id, ordenacao) "
                              "values ('o1', 'PLC', '2024-01-01 10:00', 'e1', 1), ('o1', 'CFM', '2024-01-01 10:05', 'e2', 2)"));
    // `codigo` may not be null and is not given, so the column needs a default that supplies a new
    // value for each row. Two events with two different codes prove it.
    EXPECT_EQ(contar(*c, QStringLiteral("select count(distinct codigo) from ifood_ped_evento")), 2);
    r = c->execRaw(QStringLiteral("select status_code, hora_ifood::text, id, ordenacao from vw_ifood_events"));
    // The view gives one row for the two events of order 'o1', and it is the later one: CFM at
    // 10:05 with ordering 2, not PLC at 10:00 with ordering 1.
    ASSERT_EQ(r.rowCount(), 1);
    EXPECT_EQ(r.field(0, 0).asString(), QStringLiteral("CFM"));
    EXPECT_EQ(r.field(0, 1).asString(), QStringLiteral("10:05:00"));
    EXPECT_EQ(r.field(0, 2).asString(), QStringLiteral("e2"));
    EXPECT_EQ(r.field(0, 3).asInt(), 2);
    // a change amount of an iFood order fits
    c->execRaw(QStringLiteral("update venda set troco_ifood = 35.50 where ven_001 = 1"));
}

// Some scripts are written so that they can be applied to a database that already has their
// changes. Here each of them runs twice on a finished, filled database. No command may fail, no
// column may change and no value may be reset.
TEST(UpgradeMigrations, GuardedScriptsRunTwiceWithoutErrorOrDataLoss)
{
    auto c = novoBanco(QStringLiteral("upg_guard"));
    Mensagens m;
    ASSERT_TRUE(atualizar(*c, m).ok);
    // The values differ from those the scripts fill in themselves. The migration test saw
    // servepessoas set to '1' and qtdeproximogratis to 0, so a script that filled its columns
    // again would overwrite the '3' and the 4 and be found out.
    const char *dados = R"(
        insert into clientes (cli_001, emp_001, cli_002, id_convenio) values (1, 1, 'ANA', 7);
        insert into materiais (mat_001, emp_001, mat_003, id_setor, qtdeproximogratis, servepessoas, vegetariano) values (1, 1, 'X', 1, 4, '3', true);
        insert into auditoria (data, usuario, operacao, descricao, descricao2, tipo) values (localtimestamp, 1, 1, 'A', 'B', 'I');
        insert into pedidos_ifood (id_ifood, bairro) values ('p1', 'CENTRO');
        insert into venda (ven_001, emp_001, troco_ifood, pedido_ifood) values (1, 1, 12.34, 99);
        insert into nota_saida (id_nota_saida, id_empresa, id_cliente, cfop) values (1, 1, 1, '5102');
        insert into nota_saida_item (id_nota_saida, id_empresa, item, id_material, xped, nitemped) values (1, 1, 1, 1, 'PEDIDO-12345', 3);
    )";
    for (const QString &cmd : TFmScriptsSql::separarComandos(QString::fromUtf8(dados)))
        c->execRaw(cmd);
    const auto antes = colunas(*c);
    for (const auto &p : TFmScriptsSql::paginas()) {
        // The pages that must stand being repeated. The ones not named are skipped, as their
        // commands are not expected to work a second time. A new page written with guards has to
        // be added here to be covered.
        if (!QStringList{"2.43", "2.45", "2.47", "2.49", "2.64", "2.67", "2.68", "2.69", "2.70", "2.71", "2.72", "2.73", "2.74", "2.75", "2.76", "2.77", "2.78", "2.79", "2.80", "2.81", "2.82", "2.83", "2.84", "2.85", "2.86", "2.87"}.contains(p.versao))
            continue;
        // The first pass meets the state left by the whole upgrade, the second the state left by
        // the page itself. Commands are sent one by one, without the runner, which would skip a
        // failure and carry on.
        for (int vez = 0; vez < 2; ++vez)
            for (const QString &cmd : TFmScriptsSql::separarComandos(p.texto))
                EXPECT_NO_THROW(c->execRaw(cmd)) << qPrintable(p.versao) << ": " << qPrintable(cmd.left(80));
    }
    EXPECT_EQ(diferencas(colunas(*c), antes), QStringList());
    EXPECT_EQ(contar(*c, QStringLiteral("select id_convenio from clientes where cli_001=1")), 7);
    EXPECT_EQ(contar(*c, QStringLiteral("select qtdeproximogratis from materiais where mat_001=1")), 4);
    EXPECT_EQ(c->execRaw(QStringLiteral("select servepessoas from materiais")).field(0, 0).asString(), QStringLiteral("3"));
    EXPECT_TRUE(c->execRaw(QStringLiteral("select vegetariano from materiais")).field(0, 0).asBool());
    EXPECT_EQ(contar(*c, QStringLiteral("select count(*) from auditoria where descricao2='B'")), 1);
    EXPECT_EQ(c->execRaw(QStringLiteral("select troco_ifood::text from venda")).field(0, 0).asString(), QStringLiteral("12.34"));
    EXPECT_EQ(c->execRaw(QStringLiteral("select bairro from pedidos_ifood")).field(0, 0).asString(), QStringLiteral("CENTRO"));
    EXPECT_EQ(c->execRaw(QStringLiteral("select xped from nota_saida_item")).field(0, 0).asString(), QStringLiteral("PEDIDO-12345"));
    // The script that fills `series` must not add its row again.
    EXPECT_EQ(contar(*c, QStringLiteral("select count(*) from series")), 1);
    // Applying old pages again must not pull the reported version back from the last one.
    EXPECT_EQ(TFmScriptsSql::versaoAtual(*c), TFmScriptsSql::paginas().last().versao);
}

// code -> "NAME|UF" of every municipality of data/ibge-municipios.tsv, names upper-cased.
QMap<QString, QString> municipiosDoArquivo()
{
    // Returns an empty map when the file cannot be opened; the caller then stops at its check of
    // the size, so no separate error is raised here.
    QMap<QString, QString> m;
    QFile f(testsupport::pastaFonte() + QStringLiteral("/data/ibge-municipios.tsv"));
    if (!f.open(QIODevice::ReadOnly))
        return m;
    const QStringList linhas = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Starts at 1 to pass over the heading line. Lines with fewer than three fields are left out,
    // and a code that appeared twice would replace its first entry, so the size the caller checks
    // also tells of short lines and repeated codes.
    for (int i = 1; i < linhas.size(); ++i) {
        const QStringList c = linhas[i].split(QLatin1Char('\t'));
        if (c.size() >= 3)
            m.insert(c[0], c[1].toUpper() + QLatin1Char('|') + c[2]);
    }
    return m;
}

// Compares the cities in the database with the data file in full, both as maps from code to
// "NAME|UF", so a wrong name, state or code is found whichever side it is on.
TEST(UpgradeReferenceData, NewDatabaseCarriesEveryMunicipalityAndTheCfopTable)
{
    auto c = novoBanco(QStringLiteral("upg_refdata"));
    Mensagens m;
    ASSERT_TRUE(atualizar(*c, m).ok);
    EXPECT_TRUE(m.erros.isEmpty()) << qPrintable(m.erros.join(QLatin1Char('\n')));

    const QMap<QString, QString> arquivo = municipiosDoArquivo();
    ASSERT_EQ(arquivo.size(), 5571);
    // The inner join drops a city whose state is absent from `estados`. The number of rows is
    // therefore checked before the contents, and it would fall short in that case.
    core::Result r = c->execRaw(QStringLiteral(
        "select c.cid_003, c.cid_002 || '|' || e.est_003, c.cid_001 from cidades c join estados e on e.est_001 = c.est_001"));
    ASSERT_EQ(r.rowCount(), 5571);
    QMap<QString, QString> banco;
    for (int i = 0; i < r.rowCount(); ++i) {
        banco.insert(r.field(i, 0).asString(), r.field(i, 1).asString());
        EXPECT_EQ(QString::number(r.field(i, 2).asInt()), r.field(i, 0).asString());   // a free id takes the code
    }
    EXPECT_EQ(banco, arquivo);
    // A few fixed entries besides the comparison of the maps. They contain accents and an
    // apostrophe, so text damaged in the same way on both sides would still be noticed.
    EXPECT_EQ(banco.value(QStringLiteral("3550308")), QStringLiteral("SÃO PAULO|SP"));
    EXPECT_EQ(banco.value(QStringLiteral("1100015")), QStringLiteral("ALTA FLORESTA D'OESTE|RO"));
    EXPECT_EQ(banco.value(QStringLiteral("5300108")), QStringLiteral("BRASÍLIA|DF"));

    EXPECT_EQ(contar(*c, QStringLiteral("select count(*) from cfop")), 587);
    // A code has four digits and starts with 1, 2, 3, 5, 6 or 7. Counting the rows that break the
    // pattern reports spaces, dots and a leading 4 alike.
    EXPECT_EQ(contar(*c, QStringLiteral("select count(*) from cfop where cfop_codigo !~ '^[123567][0-9]{3}$'")), 0);
    for (const char *codigo : {"1102", "5102", "5405", "5929", "5933", "6102"})
        EXPECT_EQ(contar(*c, QStringLiteral("select count(*) from cfop where cfop_codigo = '%1' and length(cfop_descricao) > 10")
                                 .arg(QLatin1String(codigo))),
                  1)
            << codigo;
    EXPECT_EQ(c->execRaw(QStringLiteral("select cfop_descricao from cfop where cfop_codigo = '5102'")).field(0, 0).asString(),
              QStringLiteral("Venda de mercadoria adquirida ou recebida de terceiros"));
}

// A shop may have entered cities and CFOP codes before the scripts that bring the full tables. Its
// rows win: they keep their ids and texts, and the scripts add only what is not there yet.
TEST(UpgradeReferenceData, ShopsOwnCitiesAndCfopsStayAndGetNoSecondRow)
{
    auto c = novoBanco(QStringLiteral("upg_refown"));
    Mensagens m;
    ASSERT_TRUE(atualizar(*c, m, QStringLiteral("2.78")).ok);
    // The cities cover four situations: a code already present, a code written with a dot, a row
    // without a code that occupies the id another city would take, and a row with an empty code
    // and an id above the seven-digit codes in use. Of the two CFOP rows, one has a code that the
    // table brings and the other does not.
    const char *dados = R"(
        insert into cidades (cid_001, cid_002, cid_003, est_001) values
            (1, 'SAO PAULO', '3550308', 35),
            (2, 'CAMPINAS', '3509.502', 35),
            (1100015, 'MINHA CIDADE', null, 35),
            (7000000, 'OUTRA', '', 35);
        insert into cfop (cfop_codigo, cfop_descricao) values ('5102', 'VENDA DA LOJA'), ('5999', 'PROPRIO');
    )";
    for (const QString &cmd : TFmScriptsSql::separarComandos(QString::fromUtf8(dados)))
        c->execRaw(cmd);
    ASSERT_TRUE(atualizar(*c, m).ok);
    EXPECT_TRUE(m.erros.isEmpty()) << qPrintable(m.erros.join(QLatin1Char('\n')));

    // the shop's rows are kept as they were; their codes get no second row
    core::Result r = c->execRaw(QStringLiteral("select cid_001, cid_002 from cidades where replace(cid_003, '.', '') in ('3550308', '3509502') order by 1"));
    ASSERT_EQ(r.rowCount(), 2);
    EXPECT_EQ(r.field(0, 1).asString(), QStringLiteral("SAO PAULO"));
    EXPECT_EQ(r.field(1, 1).asString(), QStringLiteral("CAMPINAS"));
    EXPECT_EQ(c->execRaw(QStringLiteral("select cid_002 from cidades where cid_001 = 1100015")).field(0, 0).asString(),
              QStringLiteral("MINHA CIDADE"));
    // 5569 added: the two codes the shop had are left out; the city whose id was taken gets a new one above every code
    EXPECT_EQ(contar(*c, QStringLiteral("select count(*) from cidades")), 4 + 5569);
    // Codes are grouped without their dots and the largest group comes first, so a result of 1
    // means that no code occurs twice. It would be 2 if '3509.502' and '3509502' were both there.
    EXPECT_EQ(contar(*c, QStringLiteral("select count(*) from cidades where cid_003 is not null and cid_003 <> '' "
                                        "group by replace(cid_003, '.', '') order by 1 desc limit 1")),
              1);
    r = c->execRaw(QStringLiteral("select cid_001, cid_002 from cidades where cid_003 = '1100015'"));
    ASSERT_EQ(r.rowCount(), 1);
    // Id 1100015 belongs to the shop's own city, so this one cannot use its code as its id. The
    // new id has to lie above the highest one in the table, the shop's 7000000, and not just above
    // the codes.
    EXPECT_GT(r.field(0, 0).asInt(), 7000000);
    EXPECT_EQ(r.field(0, 1).asString(), QStringLiteral("ALTA FLORESTA D'OESTE"));

    EXPECT_EQ(c->execRaw(QStringLiteral("select cfop_descricao from cfop where cfop_codigo = '5102'")).field(0, 0).asString(),
              QStringLiteral("VENDA DA LOJA"));
    // The 587 codes of a new database include 5102, which the shop already had, so its own 5999 is
    // the one extra row: 587 + 1 = 588.
    EXPECT_EQ(contar(*c, QStringLiteral("select count(*) from cfop")), 588);

    // the scripts run again add nothing
    for (const auto &p : TFmScriptsSql::paginas())
        if (p.versao == QLatin1String("2.79") || p.versao == QLatin1String("2.80"))
            for (const QString &cmd : TFmScriptsSql::separarComandos(p.texto))
                c->execRaw(cmd);
    // 4 + 5569 = 5573 rows, the same as before the repeat. The city that received a substitute id
    // must be recognised by its code here, since a search by id would not find it and would add it
    // once more.
    EXPECT_EQ(contar(*c, QStringLiteral("select count(*) from cidades")), 4 + 5569);
    EXPECT_EQ(contar(*c, QStringLiteral("select count(*) from cfop")), 588);
}

// Invoices still being typed whose items carried an ICMS their NF-e group has not (a CST 40 item with its total as
// base, a CSOSN 101 item with its credit as ICMS): the items and the header's ICMS totals are mended; an authorised
// invoice keeps what it was issued with. The denied status has its text.
TEST(UpgradeMigrations, DraftItemsWithoutAnIcmsOfTheirOwnLoseTheirBase)
{
    auto c = novoBanco(QStringLiteral("upg_icms_rascunho"));
    Mensagens m;
    // Stops before the script that mends the drafts, so that invoices with the old figures can be
    // put in place first.
    ASSERT_TRUE(atualizar(*c, m, QStringLiteral("2.81")).ok);
    // Invoices 1 and 2 hold the same figures and differ in their status, 0 against 11, so a
    // difference in the outcome can come from nothing else. Both codes are filled in on each item;
    // company 1 has crt_codigo 3 and company 2 has 1. Item 1.1 keeps its base although it also
    // carries CSOSN 102, and 3.1 loses its base although its CST is 0.
    const char *dados = R"(
        insert into empresas (emp_001, emp_002, crt_codigo) values (2, 'SIMPLES', 1);
        update empresas set crt_codigo = 3 where emp_001 = 1;
        insert into clientes (cli_001, emp_001, cli_002) values (1, 1, 'ANA'), (1, 2, 'BIA');
        insert into materiais (mat_001, emp_001, mat_003) values (1, 1, 'A'), (2, 1, 'B'), (1, 2, 'C');
        insert into nota_saida (id_nota_saida, id_empresa, id_cliente, cfop, id_situacao, valor_base_icms, valor_icms) values
            (1, 1, 1, '5102', 0, 80, 9), (2, 1, 1, '5102', 11, 80, 9), (3, 2, 1, '5102', 0, 100, 1.25);
        insert into nota_saida_item (id_nota_saida, id_empresa, item, id_material, cst, csosn, valor_base_icms, valor_icms) values
            (1, 1, 1, 1, 0, 102, 50, 9), (1, 1, 2, 2, 40, 102, 30, 0),
            (2, 1, 1, 1, 0, 102, 50, 9), (2, 1, 2, 2, 40, 102, 30, 0),
            (3, 2, 1, 1, 0, 101, 100, 1.25);
    )";
    for (const QString &cmd : TFmScriptsSql::separarComandos(QString::fromUtf8(dados)))
        c->execRaw(cmd);
    ASSERT_TRUE(atualizar(*c, m).ok);
    EXPECT_TRUE(m.erros.isEmpty()) << qPrintable(m.erros.join(QLatin1Char('\n')));
    core::Result r = c->execRaw(QStringLiteral("select id_nota_saida, item, valor_base_icms::text, valor_icms::text "
                                               "from nota_saida_item order by id_nota_saida, item"));
    QStringList itens;
    for (int i = 0; i < r.rowCount(); ++i)
        itens << QStringLiteral("%1.%2 %3 %4").arg(r.field(i, 0).asString(), r.field(i, 1).asString(),
                                                 r.field(i, 2).asString(), r.field(i, 3).asString());
    // In draft 1, item 2 drops its base of 30 and item 1 stays at 50 with 9.00 of ICMS. The same
    // item in invoice 2 keeps its 30. In draft 3 both the base of 100 and the ICMS of 1.25 go to
    // zero.
    EXPECT_EQ(itens, (QStringList{"1.1 50.00 9.00", "1.2 0.00 0.00", "2.1 50.00 9.00", "2.2 30.00 0.00", "3.1 0.00 0.00"}));
    r = c->execRaw(QStringLiteral("select id_nota_saida, valor_base_icms::text, valor_icms::text from nota_saida "
                                  "order by id_nota_saida"));
    QStringList notas;
    for (int i = 0; i < r.rowCount(); ++i)
        notas << QStringLiteral("%1 %2 %3")
                     .arg(r.field(i, 0).asString(), r.field(i, 1).asString(), r.field(i, 2).asString());
    // The header totals follow the items: 80 becomes 50 in invoice 1 once the 30 is gone, and
    // invoice 3 ends at zero. Mending the items alone would leave headers that no longer match
    // their sum.
    EXPECT_EQ(notas, (QStringList{"1 50.00 9.00", "2 80.00 9.00", "3 0.00 0.00"}));
    EXPECT_EQ(c->execRaw(QStringLiteral("select fn_situacoes(12)")).field(0, 0).asString(), QStringLiteral("DENEGADA"));
}

// A sale put on a customer's account brings no money into the till, so entries whose payment form
// has b_fiado set must not count towards the balance. The payment made later does count.
TEST(UpgradeFunctions, CashBalanceLeavesOutCreditAccountForms)
{
    auto c = novoBanco(QStringLiteral("upg_saldo_fiado"));
    Mensagens m;
    ASSERT_TRUE(atualizar(*c, m).ok);
    // The 51.80 appears twice: as the sale on the account with form 2, and as its receipt in cash
    // with form 1. Counting both would give 248.60. The 12 on form 3 goes in and out again. Entry
    // 1 has no payment form and must still count, so a join that drops such rows would lose the
    // opening 100. Company 2 has its own form 2 to show that forms are looked up by company as
    // well as by id.
    const char *dados = R"(
        insert into formapgto (for_001, emp_001, for_002, sfi_codigo, b_fiado) values
            (1, 1, 'DINHEIRO', 1, false), (2, 1, 'FIADO', 1, true), (3, 1, 'CREDIARIO', 5, true), (4, 1, 'CARTAO', 3, false);
        insert into formapgto (for_001, emp_001, for_002, sfi_codigo, b_fiado) values (2, 2, 'DINHEIRO', 1, false);
        insert into caixa (id_caixa, id_empresa, valor_inicial, id_situacao) values (1, 1, 100, 4);
        insert into caixaitem (id_caixa, id_empresa, item, tipo_movimento, valor, classificacao, id_formapgto) values
            (1, 1, 1, 'E', 100, null, null),
            (1, 1, 2, 'E', 30, 'V', 1),
            (1, 1, 3, 'E', 51.80, 'V', 2),
            (1, 1, 4, 'E', 12, 'V', 3),
            (1, 1, 5, 'S', 12, 'E', 3),
            (1, 1, 6, 'E', 51.80, 'C', 1),
            (1, 1, 7, 'E', 20, 'V', 4),
            (1, 1, 8, 'S', 5, 'R', 1);
    )";
    for (const QString &cmd : TFmScriptsSql::separarComandos(QString::fromUtf8(dados)))
        c->execRaw(cmd);
    // 100 opening + 30 cash + 51.80 received later + 20 card - 5 withdrawal; the credit sales and their reversal are left out
    EXPECT_EQ(c->execRaw(QStringLiteral("select fn_saldo_caixa(1, 1)::text")).field(0, 0).asString(), QStringLiteral("196.80"));
    // a form of another company with the same id does not change the balance
    c->execRaw(QStringLiteral("update formapgto set b_fiado = true where emp_001 = 2"));
    EXPECT_EQ(c->execRaw(QStringLiteral("select fn_saldo_caixa(1, 1)::text")).field(0, 0).asString(), QStringLiteral("196.80"));
}

// The closings made before the closing row kept its session take the session of the entries they wrote
// themselves, else of their latest linked entry, else of the sale's latest receipt; each company its own.
TEST(UpgradeMigrations, ClosingsMadeBeforeTakeTheSessionTheyWereMadeIn)
{
    // Upgrades all the way first, because the closing row needs its session column before such
    // rows can be written. The closings are then inserted with that column null, as they would be
    // found in a database with a history.
    auto c = novoBanco(QStringLiteral("upg_enc_caixa"));
    Mensagens m;
    ASSERT_TRUE(atualizar(*c, m).ok);
    // In closing 1 the entry of session 2 is earlier than the advance of session 1 and still wins,
    // so the time decides only among entries of equal standing. Closing 3 has two receipts of its
    // sale, and the 12:00 one wins over the 09:00 one; the later row of type 'S' is money going
    // out. Company 2 repeats closing 1 and sale 1 with session 7, which would mix with company 1
    // if the company were left out of a join.
    const char *dados = R"(
        insert into encerravenda (enc_001, emp_001, ven_001, sit_001, id_caixa) values
            (1, 1, 1, 1, null), (2, 1, 2, 1, null), (3, 1, 3, 1, null), (4, 1, 4, 1, null), (5, 1, 5, 1, 9), (1, 2, 1, 1, null);
        insert into caixaitem (id_caixa, id_empresa, item, tipo_movimento, valor, data, id_venda, id_encerravenda, item_encerravenda,
                               classificacao, antecipado) values
            (1, 1, 1, 'E', 20, '2026-03-01 10:00', 1, 1, 1, 'V', true),
            (2, 1, 1, 'E', 30, '2026-03-01 09:00', 1, 1, 2, 'V', false),
            (1, 1, 2, 'E', 10, '2026-03-01 11:00', 2, 2, 1, 'V', true),
            (3, 1, 1, 'E', 10, '2026-03-01 12:00', 2, 2, 2, 'V', true),
            (2, 1, 2, 'E', 15, '2026-03-02 08:00', 2, null, null, 'V', true),
            (4, 1, 1, 'E', 40, '2026-03-01 12:00', 3, null, null, 'V', true),
            (1, 1, 3, 'E', 40, '2026-03-01 09:00', 3, null, null, 'V', true),
            (4, 1, 2, 'S', 40, '2026-03-03 12:00', 3, null, null, 'E', true),
            (5, 1, 1, 'E', 5, '2026-03-01 12:00', 5, 5, 1, 'V', false),
            (7, 2, 1, 'E', 70, '2026-03-01 12:00', 1, 1, 1, 'V', false);
    )";
    for (const QString &cmd : TFmScriptsSql::separarComandos(QString::fromUtf8(dados)))
        c->execRaw(cmd);
    // Runs the commands of page 2.83 again, this time on the rows just inserted. During the full
    // upgrade it found no closings to work on.
    for (const auto &p : TFmScriptsSql::paginas())
        if (p.versao == QLatin1String("2.83"))
            for (const QString &cmd : TFmScriptsSql::separarComandos(p.texto))
                c->execRaw(cmd);
    // Puts the outcome into one string, "company:closing=session", with '-' for a closing left
    // without a session. A failure then shows the six results side by side.
    const core::Result r = c->execRaw(QStringLiteral(
        "select string_agg(emp_001 || ':' || enc_001 || '=' || coalesce(id_caixa::text, '-'), ' ' order by emp_001, enc_001) from encerravenda"));
    // 1: its own entry (session 2) over an advance; 2: its latest advance (3), not the unlinked later one;
    // 3: nothing linked, the sale's latest receipt (4); 4: no entry at all; 5: already known.
    EXPECT_EQ(r.field(0, 0).asString(), QStringLiteral("1:1=2 1:2=3 1:3=4 1:4=- 1:5=9 2:1=7"));
}

// The first user is created once. The second call reports false and must leave the first row
// untouched, including its password text, which is stored just as it was passed in.
TEST(UpgradeAdmin, InitialAdminHasEveryPermissionAndIsMadeOnce)
{
    auto c = novoBanco(QStringLiteral("upg_admin"));
    Mensagens m;
    ASSERT_TRUE(atualizar(*c, m).ok);
    EXPECT_TRUE(core::createInitialAdmin(*c, QStringLiteral("pbkdf2$sha256$1$c2FsdA==$aGFzaA==")));
    EXPECT_FALSE(core::createInitialAdmin(*c, QStringLiteral("outro")));
    // Reads all columns, as the loop below finds the permissions by their names and not through a
    // fixed list. A permission column added by a later script is thus covered without a change
    // here.
    core::Result r = c->execRaw(QStringLiteral("select * from usuarios"));
    ASSERT_EQ(r.rowCount(), 1);
    EXPECT_EQ(r.field(0, QStringLiteral("usu_003")).asString(), QStringLiteral("ADMIN"));
    EXPECT_EQ(r.field(0, QStringLiteral("usu_004")).asString(), QStringLiteral("pbkdf2$sha256$1$c2FsdA==$aGFzaA=="));
    // 4 is the status that fn_situacoes names 'ATIVO'; with another one the first user might not
    // be able to sign in.
    EXPECT_EQ(r.field(0, QStringLiteral("sit_001")).asInt(), 4);
    int flags = 0;
    for (int col = 0; col < r.columnCount(); ++col) {
        if (!r.columnName(col).startsWith(QStringLiteral("b_")))
            continue;
        ++flags;
        EXPECT_TRUE(r.field(0, col).asBool()) << qPrintable(r.columnName(col));
    }
    // Makes sure that the loop really found the permission columns. If they were renamed and lost
    // the prefix, nothing would be checked and the test would pass.
    EXPECT_GE(flags, 37);
}

// The first user's id is drawn by NovoId: a number another terminal already drew is not handed out again.
TEST(UpgradeAdmin, InitialAdminIdComesFromNovoId)
{
    auto c = novoBanco(QStringLiteral("upg_admin_id"));
    Mensagens m;
    ASSERT_TRUE(atualizar(*c, m).ok);
    // Draws number 1 without storing a user with it, like a terminal that has asked for an id and
    // not saved yet. The table is still empty, so an id worked out from its highest value would be
    // 1 again.
    EXPECT_EQ(core::NovoId(*c, QStringLiteral("usuarios"), QStringLiteral("usu_001"), 1, QStringLiteral("1")), 1);
    ASSERT_TRUE(core::createInitialAdmin(*c, QStringLiteral("pbkdf2$sha256$1$c2FsdA==$aGFzaA==")));
    EXPECT_EQ(contar(*c, QStringLiteral("select usu_001 from usuarios where usu_003='ADMIN'")), 2);
    // The numbers run on: 1 drawn by hand, 2 taken by the first user, 3 here. The user's creation
    // therefore goes through the same counter and does not just avoid the number.
    EXPECT_EQ(core::NovoId(*c, QStringLiteral("usuarios"), QStringLiteral("usu_001"), 1, QStringLiteral("1")), 3);
}

// Calls the SQL functions directly on a small set of rows whose results can be worked out by hand.
// Sales, items and options use the same numbers in both companies, so a function that forgets the
// company would pick up the other one's values.
TEST(UpgradeFunctions, SaleTotalsOptionalsTextAndCashBalance)
{
    auto c = novoBanco(QStringLiteral("upg_funcs"));
    Mensagens m;
    ASSERT_TRUE(atualizar(*c, m).ok);
    // Item 3 of the first sale has status 2, an amount of 500 and a note, so it would show in both
    // the total and the text if it were taken in. The options are inserted with id 2 before id 1
    // to show that their order in the text does not come from the order of insertion.
    const char *dados = R"(
        insert into empresas (emp_001, emp_002, perc_red) values (2, 'OUTRA', 50);
        update empresas set perc_red = 10 where emp_001 = 1;
        insert into opcional (id_opcional, id_empresa, descricao, valor) values (2, 1, 'QUEIJO', 1), (1, 1, 'BACON', 2.5), (1, 2, 'OUTRO', 9);
        insert into venda (ven_001, emp_001, sit_001) values (1, 1, 8), (1, 2, 8);
        insert into vendaitem (emp_001, ven_001, ite_001, mat_001, ite_002, ite_005, sit_001, ite_006) values
            (1, 1, 1, 1, 1, 60, 4, 'SEM CEBOLA'), (1, 1, 2, 1, 1, 40.01, 4, null), (1, 1, 3, 1, 1, 500, 2, 'CANCELADO'),
            (2, 1, 1, 1, 1, 100, 4, null);
        insert into vendaitemopcional (id_venda, id_empresa, id_vendaitem, id_opcional) values (1, 1, 1, 2), (1, 1, 1, 1);
        insert into caixa (id_caixa, id_empresa, valor_inicial, id_situacao) values (1, 1, 100, 4);
        insert into caixaitem (id_caixa, id_empresa, item, tipo_movimento, valor, classificacao) values
            (1, 1, 1, 'E', 100, null), (1, 1, 2, 'E', 55.50, 'V'), (1, 1, 3, 'S', 20, 'R'), (1, 1, 4, 'S', 5.50, 'E');
    )";
    for (const QString &cmd : TFmScriptsSql::separarComandos(QString::fromUtf8(dados)))
        c->execRaw(cmd);

    // The D in to_char stands for the decimal mark of the server's locale, so the prices in the
    // text can have a point or a comma. 1.5 is formatted once and its second character taken, and
    // that mark replaces each '#' in the expected text.
    const QString sep = c->execRaw(QStringLiteral("select to_char(1.5, 'FM0D0')")).field(0, 0).asString().mid(1, 1);
    const QString esperado = QStringLiteral("Obs: SEM CEBOLA(0#00)\r\nOpc: BACON(2#50)\r\nOpc: QUEIJO(1#00)\r\n").replace(QLatin1Char('#'), sep);
    // The last argument decides whether prices follow the texts in parentheses. The note has no
    // price of its own and shows 0.00. Lines end with a carriage return and a line feed, the last
    // one too.
    EXPECT_EQ(c->execRaw(QStringLiteral("select fn_string_opcionais(1, 1, 1, true)")).field(0, 0).asString(), esperado);
    EXPECT_EQ(c->execRaw(QStringLiteral("select fn_string_opcionais(1, 1, 1, false)")).field(0, 0).asString(),
              QStringLiteral("Obs: SEM CEBOLA\r\nOpc: BACON\r\nOpc: QUEIJO\r\n"));
    // Item 2 has neither a note nor options, and item 3 is the one with status 2, whose note must
    // not appear. Both give empty text; in Qt a null QString equals an empty one, so it does not
    // matter which of the two comes back.
    EXPECT_EQ(c->execRaw(QStringLiteral("select fn_string_opcionais(1, 2, 1, true)")).field(0, 0).asString(), QString());
    EXPECT_EQ(c->execRaw(QStringLiteral("select fn_string_opcionais(1, 3, 1, true)")).field(0, 0).asString(), QString());

    // 60 + 40.01 = 100.01. The 500 of the item with status 2 is left out.
    EXPECT_EQ(c->execRaw(QStringLiteral("select fn_total_itens_venda(1, 1)::text")).field(0, 0).asString(), QStringLiteral("100.01"));
    // The function writes its results into the sale, so the values are read from `venda`
    // afterwards. Both companies have a sale 1, and each call must change just its own row.
    c->execRaw(QStringLiteral("select fn_calcula_total_venda(1, 1)"));
    c->execRaw(QStringLiteral("select fn_calcula_total_venda(1, 2)"));
    core::Result r = c->execRaw(QStringLiteral("select emp_001, ven_009::text, total_venda::text from venda order by emp_001"));
    ASSERT_EQ(r.rowCount(), 2);
    EXPECT_EQ(r.field(0, 1).asString(), QStringLiteral("100.01"));
    // 100.01 less 10% is 90.009, which is stored with two decimals as 90.01. The uneven cent is
    // there to show the rounding, which a round amount would hide.
    EXPECT_EQ(r.field(0, 2).asString(), QStringLiteral("90.01"));   // 100.01 less 10% (each sale with its own company's rate)
    EXPECT_EQ(r.field(1, 1).asString(), QStringLiteral("100.00"));
    EXPECT_EQ(r.field(1, 2).asString(), QStringLiteral("50.00"));

    // 100 + 55.50 - 20 - 5.50 = 130.00. The opening 100 is found both in caixa.valor_inicial and
    // as the first entry and has to count once; with both the result would be 230.00. None of
    // these entries names a payment form, and they count all the same.
    EXPECT_EQ(c->execRaw(QStringLiteral("select fn_saldo_caixa(1, 1)::text")).field(0, 0).asString(), QStringLiteral("130.00"));
    // Session 2 does not exist. The balance is then 0 and not null, so a caller can go on
    // calculating with it; the text has no decimals because no amount with a scale took part.
    EXPECT_EQ(c->execRaw(QStringLiteral("select fn_saldo_caixa(2, 1)::text")).field(0, 0).asString(), QStringLiteral("0"));
    EXPECT_EQ(c->execRaw(QStringLiteral("select fn_situacoes(4)")).field(0, 0).asString(), QStringLiteral("ATIVO"));
    // 28 July 2024 was a Sunday. The argument carries a time of day, which must not matter for the
    // name.
    EXPECT_EQ(c->execRaw(QStringLiteral("select fn_nome_dia_semana('2024-07-28 10:00')")).field(0, 0).asString(), QStringLiteral("DOMINGO"));
    EXPECT_EQ(contar(*c, QStringLiteral("select count(*) from view_orbelo")), 2);
}
