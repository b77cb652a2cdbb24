#include "invoices/uFmSped.h"

#include "core/AppContext.h"
#include "core/Currency.h"
#include "core/Database.h"
#include "core/Funcoes_XE.h"
#include "fiscal/AutorizarNFCe.h"
#include "invoices/EmissaoNFeSaida.h"
#include "core/Projeto.h"
#include "core/uFuncoes.h"
#include "core/uPadrao.h"
#include "platform/DAZuSPEDFiscal.h"
#include "platform/Validador.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QMap>
#include <QPushButton>
#include <QSet>
#include <QVBoxLayout>

#include <set>
#include <tuple>

namespace invoices {

using namespace core;
using platform::NumeroEFD;

namespace {

NumeroEFD dinheiro(const Field &f)
{
    return {f.asCurrency().raw(), 4};
}

NumeroEFD dinheiro(const Currency &c)
{
    return {c.raw(), 4};
}

NumeroEFD quantidade(const Field &f)
{
    return {Quantity::fromString(f.asString()).raw(), 3};
}

qint64 codigoMunicipio(const QString &s)
{
    bool ok = false;
    const qint64 v = RetiraPontuacaoSped(s).toLongLong(&ok);
    return ok ? v : 0;
}

// The last n characters (the whole text when shorter).
QString ultimos(const QString &s, int n)
{
    return s.size() <= n ? s : s.right(n);
}

// The participant's CNPJ when `cnpj` holds a valid one (letters of an alphanumeric CNPJ kept), else the CPF:
// the punctuation goes first, then the last 14 (or 11) characters are taken.
void cnpjOuCpf(const QString &cnpjTexto, const QString &cpfTexto, QString &cnpj, QString &cpf)
{
    if (Valida_CNPJ(cnpjTexto.trimmed()))
        cnpj = ultimos(platform::soAlfanumericos(cnpjTexto), 14);
    else
        cpf = ultimos(platform::soNumeros(cpfTexto), 11);
}

// One analytic group of a document: CST, CFOP and rate.
using ChaveC190 = std::tuple<QString, QString, qint64>;
struct SomaC190 {
    Currency operacao, base, icms, baseSt, icmsSt, reducao, ipi;
};

// The CSTs whose base is reduced (last two digits 20 or 70).
bool cstComReducao(int cst)
{
    return cst % 100 == 20 || cst % 100 == 70;
}

QVector<platform::RegistroC190> analiticos(const QMap<ChaveC190, SomaC190> &grupos)
{
    QVector<platform::RegistroC190> r;
    for (auto it = grupos.begin(); it != grupos.end(); ++it) {
        platform::RegistroC190 a;
        a.CST_ICMS = std::get<0>(it.key());
        a.CFOP = std::get<1>(it.key());
        a.ALIQ_ICMS = {std::get<2>(it.key()), 4};
        a.VL_OPR = dinheiro(it->operacao);
        a.VL_BC_ICMS = dinheiro(it->base);
        a.VL_ICMS = dinheiro(it->icms);
        a.VL_BC_ICMS_ST = dinheiro(it->baseSt);
        a.VL_ICMS_ST = dinheiro(it->icmsSt);
        a.VL_RED_BC = dinheiro(it->reducao);
        a.VL_IPI = dinheiro(it->ipi);
        r << a;
    }
    return r;
}

// The document's ICMS, ST and IPI totals are those of its analytic groups.
void totaisDosAnaliticos(platform::RegistroC100 &d, const QMap<ChaveC190, SomaC190> &grupos, bool comStIpi)
{
    SomaC190 t;
    for (const SomaC190 &g : grupos) {
        t.base += g.base;
        t.icms += g.icms;
        t.baseSt += g.baseSt;
        t.icmsSt += g.icmsSt;
        t.ipi += g.ipi;
    }
    d.VL_BC_ICMS = dinheiro(t.base);
    d.VL_ICMS = dinheiro(t.icms);
    if (comStIpi) {
        d.VL_BC_ICMS_ST = dinheiro(t.baseSt);
        d.VL_ICMS_ST = dinheiro(t.icmsSt);
        d.VL_IPI = dinheiro(t.ipi);
    }
    d.analiticos = analiticos(grupos);
}

// Balance x unit cost to the cent (half away from zero), from the exact product.
Currency valorItemInventario(const Quantity &qtd, const Currency &custo)
{
    __int128 v = static_cast<__int128>(qtd.raw()) * custo.raw(); // 10^-7 units
    const bool negativo = v < 0;
    if (negativo)
        v = -v;
    __int128 centavos = v / 100000;
    if (v % 100000 >= 50000)
        ++centavos;
    return Currency::fromCents(static_cast<int64_t>(negativo ? -centavos : centavos));
}

QString semBarra(const QString &s)
{
    return QString(s).remove(QLatin1Char('|'));
}

// The C100 of a model-55 invoice from the columns both invoice queries share: id, numero, key, participant,
// series, issue date, entry or exit date, total, discount, goods, ICMS base, ICMS, freight, insurance and
// other charges. The goods and the tax totals are replaced by those of the items when the invoice has any.
platform::RegistroC100 documento55(const Result &r, int i, int operacao, int emitente)
{
    platform::RegistroC100 d;
    d.IND_OPER = operacao;
    d.IND_EMIT = emitente;
    d.COD_MOD = QStringLiteral("55");
    d.COD_SIT = 0;
    d.NUM_DOC = r.field(i, 1).asString();
    d.CHV_NFE = r.field(i, 2).asString();
    d.COD_PART = r.field(i, 3).asString();
    d.SER = r.field(i, 4).asString();
    d.DT_DOC = r.field(i, 5).asDate();
    d.DT_E_S = r.field(i, 6).asDate();
    d.VL_DOC = dinheiro(r.field(i, 7));
    d.IND_PGTO = 0;
    d.VL_DESC = dinheiro(r.field(i, 8));
    d.VL_ABAT_NT = NumeroEFD{};
    d.VL_MERC = dinheiro(r.field(i, 9));
    d.IND_FRT = 9;
    d.VL_BC_ICMS = dinheiro(r.field(i, 10));
    d.VL_ICMS = dinheiro(r.field(i, 11));
    d.VL_FRT = dinheiro(r.field(i, 12));
    d.VL_SEG = dinheiro(r.field(i, 13));
    d.VL_OUT_DA = dinheiro(r.field(i, 14));
    return d;
}

// An NFC-e series as the file writes it, three digits.
QString serieNFCe(int serie)
{
    return QString::number(serie).rightJustified(3, QLatin1Char('0'));
}

// A cancelled (02) or denied (04) document in the short form: the key fields and nothing else.
platform::RegistroC100 documentoCancelado(const platform::RegistroC100 &d, int situacao)
{
    platform::RegistroC100 so;
    so.IND_OPER = d.IND_OPER;
    so.IND_EMIT = d.IND_EMIT;
    so.COD_MOD = d.COD_MOD;
    so.COD_SIT = situacao;
    so.SER = d.SER;
    so.NUM_DOC = d.NUM_DOC;
    so.CHV_NFE = d.CHV_NFE;
    return so;
}

// The product of an incoming item, or, for an item without one, the ingredient the item carries (as the import
// or the editor linked it, whatever the supplier calls it).
const char *const kInsumoDoItem =
    "left join materiais m on m.mat_001 = i.id_material and m.emp_001 = i.id_empresa "
    "left join composicao k on m.mat_001 is null and k.id_composicao = i.id_composicao and k.id_empresa = i.id_empresa";

// The outgoing invoices of the period in the statuses given. The file declares those authorised (11, the regular
// form), cancelled (2) and denied (12), these two in the short form; one still being typed, refused at its send or
// abandoned is no document.
QString notasSaidaDoMes(const char *situacoes)
{
    return QStringLiteral("n.id_empresa = :emp and n.data_saida >= :ini and n.data_saida < :depois and n.id_situacao in (%1)")
        .arg(QLatin1String(situacoes));
}
const char *const kDeclaradas = "11, 2, 12";
// The ones written in the regular form, whose customers and products block 0 declares.
const char *const kRegulares = "11";
// An ingredient's item code, apart from the products' codes (both are numbered from 1).
const char *const kCodigoInsumo = "'C' || k.id_composicao";

// The item columns both invoice item queries share (after the code, description and unit they pick).
const char *const kColunasItem =
    "i.quantidade, i.valor_total + i.valor_desconto - i.valor_despesas, i.valor_desconto, coalesce(i.cst, 0), "
    "coalesce(i.cfop, ''), i.valor_base_icms, i.icms_aliq, i.valor_icms, i.valor_total + i.valor_frete + "
    "i.valor_seguro, i.valor_base_icms_sub, i.icms_aliq_sub, i.valor_icms_sub, i.valor_ipi";

// The C170 lines (when asked), the C190 groups and the goods and tax totals of an invoice, from item rows of:
// item, code, description, unit, then kColunasItem (quantity, the item's value, discount, CST, CFOP, ICMS
// base, rate, ICMS, the value with its charges and less its discount, ST base, ST rate, ST, IPI). A
// purchase's CFOP is converted to the entry CFOP. An item's ICMS base counts only when it bears ICMS; the
// operation's value adds the ST and the IPI; a CST with a reduced base reports what the reduction left out.
void linhasDocumento(platform::RegistroC100 &d, const Result &itens, bool entrada, bool comItens)
{
    QMap<ChaveC190, SomaC190> grupos;
    Currency mercadorias;
    for (int k = 0; k < itens.rowCount(); ++k) {
        auto campo = [&](int coluna) { return itens.field(k, coluna); };
        const int codigoCst = campo(7).asInt();
        const QString cst = CstIcmsSped(codigoCst);
        const QString cfop = entrada ? ConverteCfopEntrada(campo(8).asString()) : RetiraPontuacaoSped(campo(8).asString());
        const Currency valor = campo(5).asCurrency();
        const Currency icms = campo(11).asCurrency();
        const Currency base = icms > Currency() ? campo(9).asCurrency() : Currency();
        const Currency comEncargos = campo(12).asCurrency();
        const Currency baseSt = campo(13).asCurrency(), icmsSt = campo(15).asCurrency(), ipi = campo(16).asCurrency();
        mercadorias += valor;
        if (comItens) {
            platform::RegistroC170 it;
            it.NUM_ITEM = campo(0).asInt();
            it.COD_ITEM = campo(1).asString();
            it.DESCR_COMPL = semBarra(campo(2).asString());
            it.UNID = campo(3).asString();
            it.QTD = quantidade(campo(4));
            it.VL_ITEM = dinheiro(valor);
            it.VL_DESC = dinheiro(campo(6));
            it.IND_MOV = 1;
            it.CST_ICMS = cst;
            it.CFOP = cfop;
            it.VL_BC_ICMS = dinheiro(base);
            it.ALIQ_ICMS = dinheiro(campo(10));
            it.VL_ICMS = dinheiro(icms);
            if (icmsSt > Currency()) {
                it.VL_BC_ICMS_ST = dinheiro(baseSt);
                it.ALIQ_ST = dinheiro(campo(14));
                it.VL_ICMS_ST = dinheiro(icmsSt);
            }
            it.IND_APUR = 0;
            d.itens << it;
        }
        SomaC190 &s = grupos[{cst, cfop, campo(10).asCurrency().raw()}];
        s.operacao += comEncargos + icmsSt + ipi;
        s.base += base;
        s.icms += icms;
        s.baseSt += baseSt;
        s.icmsSt += icmsSt;
        s.ipi += ipi;
        if (cstComReducao(codigoCst) && base > Currency() && comEncargos > base)
            s.reducao += comEncargos - base;
    }
    if (itens.rowCount() > 0)
        d.VL_MERC = dinheiro(mercadorias);
    totaisDosAnaliticos(d, grupos, /*comStIpi*/ true);
}

} // namespace

QString CodigoVersaoSped(const QDate &inicio, const QDate &fim, bool versaoAtual)
{
    return platform::VersaoLayoutEFD(versaoAtual ? fim : inicio);
}

QString RetiraPontuacaoSped(const QString &s)
{
    QString r;
    for (const QChar c : s)
        if (!QStringLiteral(" -./)(?").contains(c))
            r += c;
    return r;
}

QString ConverteCfopEntrada(const QString &cfop)
{
    const QString c = RetiraPontuacaoSped(cfop);
    if (c.isEmpty())
        return cfop;
    QString r;
    switch (c.at(0).unicode()) {
    case '5': r = QStringLiteral("1") + c.mid(1, 3); break;
    case '6': r = QStringLiteral("2") + c.mid(1, 3); break;
    case '3': r = QStringLiteral("3") + c.mid(1, 3); break;
    default: return cfop;
    }
    if (r == QLatin1String("1405"))
        return QStringLiteral("1403");
    if (r == QLatin1String("1929"))
        return QStringLiteral("1653");
    return r;
}

QString TelefoneSped(const QString &telefone)
{
    QString d = platform::soNumeros(telefone);
    if (d.size() > 11 && d.startsWith(QLatin1String("55")))
        d.remove(0, 2); // the country code
    while (d.startsWith(QLatin1Char('0')))
        d.remove(0, 1); // the long-distance prefix: no area code starts with 0
    return d.size() == 10 || d.size() == 11 ? d : QString();
}

QString CstIcmsSped(int cst)
{
    return QStringLiteral("0%1").arg(cst, 2, 10, QLatin1Char('0'));
}

void GeraSpedFiscal(Connection &c, const ParametrosSped &p, const std::function<void(const QString &)> &progresso)
{
    auto mostra = [&](const QString &t) {
        if (progresso)
            progresso(t);
    };
    QDir().mkpath(p.pasta);
    const QDate ini(p.ano, p.mes, 1);
    const QDate fim = ini.addMonths(1).addDays(-1);
    const Params periodo{{QStringLiteral("emp"), p.empresa}, {QStringLiteral("ini"), ini}, {QStringLiteral("fim"), fim},
                         {QStringLiteral("depois"), fim.addDays(1)}};
    const bool perfilC = p.perfil == QLatin1Char('C');

    const Result empresa = c.exec(
        QStringLiteral("select e.emp_002, e.emp_003, e.emp_004, e.emp_005, e.emp_008, e.emp_013, e.emp_014, e.cep_002, "
                       "e.cep_003, e.cep_004, c.cid_003, s.est_003, e.serie_nfce, e.separa_tx_servico_nfe, "
                       "coalesce(t.cst_consumidor, 0), coalesce(t.cfop_consumidor, ''), t.mat_001 is not null, e.emp_007 "
                       "from empresas e "
                       "left join cidades c on c.cid_001 = e.cid_001 left join estados s on s.est_001 = c.est_001 "
                       "left join lateral (select m.mat_001, m.cst_consumidor, m.cfop_consumidor from materiais m "
                       "where m.produto_tx_serv and m.emp_001 = e.emp_001 order by m.mat_001 limit 1) t on true "
                       "where e.emp_001 = :emp"),
        Params{{QStringLiteral("emp"), p.empresa}});
    if (empresa.isEmpty())
        throw DbError(QStringLiteral("Empresa %1 não encontrada.").arg(p.empresa));

    platform::TDAZuSPEDFiscal w;
    w.DT_INI = ini;
    w.DT_FIN = fim;
    w.LinhasBuffer = 1000;
    w.Path = p.pasta;
    w.Arquivo = p.arquivo;
    w.IniciaGeracao();

    // ---- block 0 ----
    mostra(QStringLiteral("Dados Complementares da Empresa"));
    platform::Registro0000 r0;
    r0.COD_VER = CodigoVersaoSped(ini, fim, p.versaoAtual);
    r0.COD_FIN = p.finalidade;
    r0.NOME = empresa.field(0, 0).asString();
    const QString doc = RetiraPontuacaoSped(empresa.field(0, 2).asString());
    if (doc.size() == 14)
        r0.CNPJ = doc;
    else if (doc.size() == 11)
        r0.CPF = doc;
    r0.UF = empresa.field(0, 11).asString();
    r0.IE = RetiraPontuacaoSped(empresa.field(0, 3).asString());
    r0.COD_MUN = codigoMunicipio(empresa.field(0, 10).asString());
    r0.IND_PERFIL = QString(p.perfil);
    r0.IND_ATIV = 1;
    w.Registro0000(r0);
    // Each field from the company's own column on its form; the form has no fax number.
    auto daEmpresa = [&](const char *coluna) { return empresa.field(0, QLatin1String(coluna)).asString(); };
    platform::Registro0005 r5;
    r5.FANTASIA = daEmpresa("emp_003");
    r5.CEP = platform::soNumeros(daEmpresa("cep_002"));
    r5.ENDERECO = daEmpresa("cep_004").trimmed();
    r5.NUM = daEmpresa("emp_007");
    r5.COMPL = daEmpresa("emp_008");
    r5.BAIRRO = daEmpresa("cep_003");
    r5.FONE = TelefoneSped(daEmpresa("emp_013"));
    r5.EMAIL = daEmpresa("emp_014");
    w.Registro0005(r5);
    mostra(QStringLiteral("Dados do Contador"));
    mostra(QStringLiteral("Dados dos participantes"));

    const Result fornecedores = c.exec(
        QStringLiteral("select f.id_fornecedor, f.razao_social, f.cnpj, f.cpf, f.inscricao_estadual, c.cid_003, "
                       "f.endereco_logradouro, f.endereco_numero, f.endereco_complemento, f.endereco_bairro "
                       "from fornecedor f left join cidades c on c.cid_001 = f.id_cidade "
                       "where f.id_empresa = :emp and f.id_fornecedor in (select n.id_fornecedor from nota_entrada n "
                       "where n.id_empresa = :emp and n.data_entrada between :ini and :fim) order by f.id_fornecedor"),
        periodo);
    for (int i = 0; i < fornecedores.rowCount(); ++i) {
        mostra(QStringLiteral("Dados dos participantes: ") + fornecedores.field(i, 0).asString());
        platform::Registro0150 r;
        r.COD_PART = fornecedores.field(i, 0).asString();
        r.NOME = fornecedores.field(i, 1).asString();
        r.COD_PAIS = QStringLiteral("1058");
        cnpjOuCpf(fornecedores.field(i, 2).asString(), fornecedores.field(i, 3).asString(), r.CNPJ, r.CPF);
        if (!r.CNPJ.isEmpty())
            r.IE = RetiraPontuacaoSped(fornecedores.field(i, 4).asString());
        r.COD_MUN = codigoMunicipio(fornecedores.field(i, 5).asString());
        r.ENDERECO = fornecedores.field(i, 6).asString();
        r.NUM = fornecedores.field(i, 7).asString();
        r.COMPL = fornecedores.field(i, 8).asString();
        r.BAIRRO = fornecedores.field(i, 9).asString();
        w.Registro0150New(r);
    }
    // Customers of the outgoing invoices of the file, each once: those of the invoices written in the regular form
    // (a cancelled one names no participant).
    const Result clientes = c.exec(
        QStringLiteral("select k.cli_001, k.cli_002, k.cli_004, k.cli_005, c.cid_003, k.cep_004, k.cli_008, k.cep_003 "
                       "from clientes k left join cidades c on c.cid_001 = k.cid_001 "
                       "where k.emp_001 = :emp and k.cli_001 in (select n.id_cliente from nota_saida n where %1) "
                       "order by k.cli_001")
            .arg(notasSaidaDoMes(kRegulares)),
        periodo);
    for (int i = 0; i < clientes.rowCount(); ++i) {
        platform::Registro0150 r;
        r.COD_PART = clientes.field(i, 0).asString();
        r.NOME = clientes.field(i, 1).asString();
        r.COD_PAIS = QStringLiteral("1058");
        cnpjOuCpf(clientes.field(i, 2).asString(), clientes.field(i, 2).asString(), r.CNPJ, r.CPF);
        if (!r.CNPJ.isEmpty())
            r.IE = RetiraPontuacaoSped(clientes.field(i, 3).asString());
        r.COD_MUN = codigoMunicipio(clientes.field(i, 4).asString());
        r.ENDERECO = clientes.field(i, 5).asString();
        r.NUM = clientes.field(i, 6).asString();
        r.BAIRRO = clientes.field(i, 7).asString();
        w.Registro0150New(r);
    }

    if (!perfilC) {
        // The products the month's item lines name: taken from the month's invoices' items, each looked up by its
        // key (the catalogue is never read whole).
        const Result produtos = c.exec(
            QStringLiteral("select m.mat_001, m.mat_003, u.uni_003, u.uni_002, m.ncm, m.icms from ("
                           "select i.id_material from nota_entrada n join nota_entrada_item i on "
                           "i.id_nota_entrada = n.id_nota_entrada and i.id_empresa = n.id_empresa "
                           "where n.id_empresa = :emp and n.data_entrada between :ini and :fim union "
                           "select i.id_material from nota_saida n join nota_saida_item i on i.id_nota_saida = n.id_nota_saida "
                           "and i.id_empresa = n.id_empresa where %1) x "
                           "join materiais m on m.mat_001 = x.id_material and m.emp_001 = :emp "
                           "left join unidades u on u.uni_001 = m.uni_001 and u.emp_001 = m.emp_001 "
                           "order by m.mat_001")
                .arg(notasSaidaDoMes(kRegulares)),
            periodo);
        const Result insumos = c.exec(
            QStringLiteral("select distinct %1, k.descricao, u.uni_003, u.uni_002, k.id_composicao from nota_entrada_item i "
                           "join nota_entrada n on n.id_nota_entrada = i.id_nota_entrada %2 "
                           "left join unidades u on u.uni_001 = k.id_unidade and u.emp_001 = k.id_empresa "
                           "where n.id_empresa = :emp and n.data_entrada between :ini and :fim and k.id_composicao is not null "
                           "order by k.id_composicao")
                .arg(QLatin1String(kCodigoInsumo), QLatin1String(kInsumoDoItem)),
            periodo);
        // Every unit of the items, the ingredients' too (their lines name them).
        for (const Result *r : {&produtos, &insumos}) // unit code in column 2, its description in 3
            for (int i = 0; i < r->rowCount(); ++i) {
                const QString unid = r->field(i, 2).asString();
                if (!unid.isEmpty() && !w.Existe0190(unid))
                    w.Registro0190New({unid, r->field(i, 3).asString()});
            }
        for (int i = 0; i < produtos.rowCount(); ++i) {
            mostra(QStringLiteral("Dados dos Produtos: ") + produtos.field(i, 0).asString());
            platform::Registro0200 r;
            r.COD_ITEM = produtos.field(i, 0).asString();
            r.DESCR_ITEM = semBarra(produtos.field(i, 1).asString());
            r.UNID_INV = produtos.field(i, 2).asString();
            r.TIPO_ITEM = QStringLiteral("00");
            r.COD_NCM = produtos.field(i, 4).asString();
            r.ALIQ_ICMS = dinheiro(produtos.field(i, 5));
            w.Registro0200New(r);
        }
        for (int i = 0; i < insumos.rowCount(); ++i) {
            mostra(QStringLiteral("Dados dos Composição: ") + insumos.field(i, 4).asString());
            platform::Registro0200 r;
            r.COD_ITEM = insumos.field(i, 0).asString();
            r.DESCR_ITEM = semBarra(insumos.field(i, 1).asString());
            r.UNID_INV = insumos.field(i, 2).asString();
            r.TIPO_ITEM = QStringLiteral("01");
            r.COD_NCM = QStringLiteral("19022000");
            w.Registro0200New(r);
        }
    }

    // One inventory line per product, its sector balances added; the item code is the one of block C.
    const QString sqlInventario = QStringLiteral(
        "select m.mat_001, u.uni_003, m.mat_012, m.mat_003, m.ncm, coalesce(sum(s.quantidade), 0), u.uni_002, m.icms "
        "from materiais m left join unidades u on u.uni_001 = m.uni_001 and u.emp_001 = m.emp_001 "
        "left join setor_estoque_material s on s.id_material = m.mat_001 and s.id_empresa = m.emp_001 "
        "where m.emp_001 = :emp and m.sit_001 = 4 "
        "group by m.mat_001, u.uni_003, m.mat_012, m.mat_003, m.ncm, u.uni_002, m.icms order by m.mat_003, m.mat_001");
    Result inventario;
    if (p.inventarioPeriodo && !p.inventarioSemEstoque) {
        inventario = c.exec(sqlInventario, Params{{QStringLiteral("emp"), p.empresa}});
        for (int i = 0; i < inventario.rowCount(); ++i) {
            const QString unid = inventario.field(i, 1).asString();
            if (!w.Existe0190(unid)) {
                const QString descricao = inventario.field(i, 6).asString().trimmed();
                w.Registro0190New({unid, descricao.isEmpty() ? QStringLiteral("Descrição Unidade") : descricao});
            }
            const QString item = inventario.field(i, 0).asString();
            if (!w.Existe0200(item)) {
                platform::Registro0200 r;
                r.COD_ITEM = item;
                r.UNID_INV = unid;
                r.TIPO_ITEM = QStringLiteral("00");
                r.COD_NCM = inventario.field(i, 4).asString();
                r.DESCR_ITEM = semBarra(inventario.field(i, 3).asString());
                r.ALIQ_ICMS = dinheiro(inventario.field(i, 7));
                w.Registro0200New(r);
            }
        }
    }
    RetiraMensagem();

    // ---- block C ----
    // The service charge as an item of its own (the company's choice for its NFC-e): the codes of the company's
    // service-charge product, lowest id first.
    const bool taxaEmItem = empresa.field(0, 13).asBool() && empresa.field(0, 16).asBool();
    const ChaveC190 chaveTaxa{CstIcmsSped(empresa.field(0, 14).asInt()), RetiraPontuacaoSped(empresa.field(0, 15).asString()), 0};
    // The sale's discount and surcharge are those of its last closing, as its NFC-e takes them (the sale's own
    // columns when it has no closing). Its series is the one its NFC-e was issued on (the company's for a sale that
    // kept none); a number of that series voided at the authority is no sale's document, only a voided number.
    const Result nfce = c.exec(
        QStringLiteral("select v.ven_001, v.numero_cupom, v.ven_038, v.ven_037, coalesce(v.justificativa_cancelamento, ''), "
                       "coalesce(e.enc_007, v.ven_007, 0), coalesce(e.enc_006, v.ven_008, 0), s.serie from venda v "
                       "cross join lateral (select coalesce(case when trim(v.ven_036) ~ '^[0-9]{1,9}$' then "
                       "trim(v.ven_036)::integer end, v.nfce_serie, (select serie_nfce from empresas where emp_001 = "
                       "v.emp_001)) as serie) s "
                       "left join lateral (select e.enc_006, e.enc_007 from encerravenda e where e.ven_001 = v.ven_001 "
                       "and e.emp_001 = v.emp_001 order by e.enc_001 desc limit 1) e on true where v.emp_001 = :emp "
                       "and v.tipofiscal = 'NFCE' and v.ven_037 >= :ini and v.ven_037 < cast(:fim as date) + 1 "
                       "and not exists (select 1 from nfe_inutilizacao u where u.id_empresa = v.emp_001 and u.modelo = 65 "
                       "and u.serie = s.serie and v.numero_cupom between u.numero_inicial and u.numero_final) "
                       "order by v.ven_037, v.ven_001"),
        periodo);
    for (int i = 0; i < nfce.rowCount(); ++i) {
        mostra(QStringLiteral("Gerando nota: ") + nfce.field(i, 1).asString());
        platform::RegistroC100 d;
        d.IND_OPER = 1;
        d.IND_EMIT = 0;
        d.COD_MOD = QStringLiteral("65");
        d.NUM_DOC = nfce.field(i, 1).asString();
        d.CHV_NFE = nfce.field(i, 2).asString();
        const bool cancelada = !nfce.field(i, 4).asString().isEmpty();
        d.COD_SIT = cancelada ? 2 : 0;
        d.SER = serieNFCe(nfce.field(i, 7).asInt());
        if (!cancelada) {
            d.DT_DOC = d.DT_E_S = nfce.field(i, 3).asDateTime().date();
            d.IND_PGTO = 0;
            d.VL_ABAT_NT = NumeroEFD{};
            d.IND_FRT = 9;
            // The items on the NFC-e: neither cancelled nor of a status the document leaves out. The base
            // reduction is the one the issue kept on the item (the product's for an item issued without it).
            const Result itens = c.exec(
                QStringLiteral("select coalesce(m.cst_consumidor, 0), coalesce(m.cfop_consumidor, ''), coalesce(m.icms, 0), "
                               "i.ite_005, coalesce(i.icms_valor, 0), coalesce(i.redbasecalcicms, m.redbasecalcicms, 0) "
                               "from vendaitem i left join materiais m on m.mat_001 = i.mat_001 and m.emp_001 = i.emp_001 "
                               "where i.emp_001 = :emp and i.ven_001 = :venda and coalesce(i.id_usuario_cancelamento, 0) = 0 "
                               "and i.sit_001 not in (0, 1, 2, 3) order by i.ite_001"),
                Params{{QStringLiteral("emp"), p.empresa}, {QStringLiteral("venda"), nfce.field(i, 0).asInt()}});
            // Discount and surcharge netted, as on the NFC-e.
            Currency desconto = nfce.field(i, 5).asCurrency(), acrescimo = nfce.field(i, 6).asCurrency();
            fiscal::compensaDescontoAcrescimo(desconto, acrescimo);
            if (itens.rowCount() == 0)
                desconto = acrescimo = Currency();
            const bool taxaSeparada = taxaEmItem && acrescimo > Currency();
            Currency mercadorias;
            std::vector<Currency> valores;
            for (int k = 0; k < itens.rowCount(); ++k) {
                valores.push_back(itens.field(k, 3).asCurrency());
                mercadorias += valores.back();
            }
            // Each item's share of the discount and of the surcharge as the NFC-e gave it; a service charge of its
            // own is a line of the service-charge product instead.
            const std::vector<Currency> descontos = fiscal::rateiaPorValor(valores, desconto);
            const std::vector<Currency> acrescimos = fiscal::rateiaPorValor(valores, taxaSeparada ? Currency() : acrescimo);
            // An item's base is its operation's value when it bears ICMS, reduced where its CST reduces it (the
            // NFC-e computes its ICMS on that base); the reduction is what the base leaves out of the operation.
            QMap<ChaveC190, SomaC190> grupos;
            for (int k = 0; k < itens.rowCount(); ++k) {
                const int cst = itens.field(k, 0).asInt();
                SomaC190 &s = grupos[{CstIcmsSped(cst), RetiraPontuacaoSped(itens.field(k, 1).asString()),
                                      itens.field(k, 2).asCurrency().raw()}];
                const Currency operacao = fiscal::valorOperacao(valores[size_t(k)], descontos[size_t(k)], acrescimos[size_t(k)]);
                const Currency icms = itens.field(k, 4).asCurrency();
                Currency base;
                if (icms > Currency())
                    base = cstComReducao(cst) || cst == 90
                               ? fiscal::round2Razao(__int128(operacao.raw()) * (Currency::fromInt(100) - itens.field(k, 5).asCurrency()).raw(),
                                                     Currency::fromInt(100).raw())
                               : operacao;
                s.operacao += operacao;
                s.base += base;
                s.icms += icms;
                if (cstComReducao(cst) && base > Currency())
                    s.reducao += operacao - base;
            }
            if (taxaSeparada) {
                grupos[chaveTaxa].operacao += acrescimo;
                mercadorias += acrescimo;
            }
            d.VL_MERC = dinheiro(mercadorias);
            d.VL_DESC = dinheiro(desconto);
            d.VL_DOC = dinheiro(mercadorias - desconto + (taxaSeparada ? Currency() : acrescimo));
            totaisDosAnaliticos(d, grupos, /*comStIpi*/ false);
        }
        w.RegistroC100New(cancelada ? documentoCancelado(d, 2) : d);
    }

    // Purchase invoices (model 55, third party), each with its lines and one C190 per key.
    const QString colunasNota = QStringLiteral(
        "numero, chave_autorizacao, %1, serie, data_emissao, %2, valor_total, valor_desconto, valor_produtos, "
        "valor_base_icms, valor_icms, coalesce(valor_frete, 0), coalesce(valor_seguro, 0), coalesce(valor_despesas, 0)");
    const Result entradas = c.exec(
        QStringLiteral("select id_nota_entrada, %1, '' from nota_entrada where id_empresa = :emp and "
                       "data_entrada between :ini and :fim order by data_entrada, id_nota_entrada")
            .arg(colunasNota.arg(QStringLiteral("id_fornecedor"), QStringLiteral("data_entrada"))),
        periodo);
    for (int i = 0; i < entradas.rowCount(); ++i) {
        mostra(QStringLiteral("Gerando nota: ") + entradas.field(i, 1).asString());
        platform::RegistroC100 d = documento55(entradas, i, 0, 1);
        // The invoice's items: those of a product, then those of the ingredient they carry.
        const Result itens = c.exec(
            QStringLiteral("select i.item, coalesce(m.mat_001::text, %1), coalesce(m.mat_003, k.descricao), "
                           "coalesce(um.uni_003, uk.uni_003), %2 from nota_entrada_item i %3 "
                           "left join unidades um on um.uni_001 = m.uni_001 and um.emp_001 = m.emp_001 "
                           "left join unidades uk on uk.uni_001 = k.id_unidade and uk.emp_001 = k.id_empresa "
                           "where i.id_nota_entrada = :nota and i.id_empresa = :emp "
                           "order by (m.mat_001 is null), i.item")
                .arg(QLatin1String(kCodigoInsumo), QLatin1String(kColunasItem), QLatin1String(kInsumoDoItem)),
            Params{{QStringLiteral("emp"), p.empresa}, {QStringLiteral("nota"), entradas.field(i, 0).asInt()}});
        linhasDocumento(d, itens, /*entrada*/ true, /*comItens*/ !perfilC);
        w.RegistroC100New(d);
    }

    // Outgoing invoices (model 55, own issue); a cancelled (02) or denied (04) one is its C100 alone.
    const Result saidas = c.exec(
        QStringLiteral("select n.id_nota_saida, %1, n.id_situacao from nota_saida n where %2 "
                       "order by n.data_saida, n.id_nota_saida")
            .arg(colunasNota.arg(QStringLiteral("id_cliente"), QStringLiteral("data_saida")),
                 notasSaidaDoMes(kDeclaradas)),
        periodo);
    for (int i = 0; i < saidas.rowCount(); ++i) {
        mostra(QStringLiteral("Gerando nota: ") + saidas.field(i, 1).asString());
        const int situacao = saidas.field(i, 15).asInt();
        platform::RegistroC100 d = documento55(saidas, i, 1, 0);
        if (situacao == kNotaCancelada || situacao == kNotaDenegada) {
            d = documentoCancelado(d, situacao == kNotaCancelada ? 2 : 4);
        } else {
            const Result itens = c.exec(
                QStringLiteral("select i.item, i.id_material::text, m.mat_003, u.uni_003, %1 from nota_saida_item i "
                               "left join materiais m on m.mat_001 = i.id_material and m.emp_001 = i.id_empresa "
                               "left join unidades u on u.uni_001 = m.uni_001 and u.emp_001 = m.emp_001 "
                               "where i.id_nota_saida = :nota and i.id_empresa = :emp order by i.item")
                    .arg(QLatin1String(kColunasItem)),
                Params{{QStringLiteral("emp"), p.empresa}, {QStringLiteral("nota"), saidas.field(i, 0).asInt()}});
            linhasDocumento(d, itens, /*entrada*/ false, /*comItens*/ true);
        }
        w.RegistroC100New(d);
    }
    // The numbers of the NF-e and NFC-e series voided in the period: one C100 of situation 05 each, without a key.
    const Result inutilizadas = c.exec(
        QStringLiteral("select modelo, serie, numero_inicial, numero_final from nfe_inutilizacao where id_empresa = :emp and "
                       "modelo in (55, 65) and data_inutilizacao >= :ini and data_inutilizacao < :depois "
                       "order by modelo, serie, numero_inicial, numero_final"),
        periodo);
    std::set<std::tuple<int, int, int>> numerosInutilizados;
    for (int i = 0; i < inutilizadas.rowCount(); ++i) {
        const int modelo = inutilizadas.field(i, 0).asInt();
        const int serieInutilizada = inutilizadas.field(i, 1).asInt();
        for (int numero = inutilizadas.field(i, 2).asInt(); numero <= inutilizadas.field(i, 3).asInt(); ++numero) {
            if (!numerosInutilizados.insert({modelo, serieInutilizada, numero}).second)
                continue;
            platform::RegistroC100 d;
            d.IND_OPER = 1;
            d.IND_EMIT = 0;
            d.COD_MOD = QString::number(modelo);
            d.COD_SIT = 5;
            d.SER = modelo == 65 ? serieNFCe(serieInutilizada) : QString::number(serieInutilizada);
            d.NUM_DOC = QString::number(numero);
            w.RegistroC100New(d);
        }
    }
    w.WriteBloco_C();
    RetiraMensagem();

    // ---- block H ----
    if (p.inventarioSemEstoque || p.inventarioPeriodo) {
        platform::RegistroH005 h;
        h.DT_INV = fim;
        h.MOT_INV = p.motivoInventario.left(2);
        w.RegistroH005New(h);
        if (!p.inventarioSemEstoque) {
            for (int i = 0; i < inventario.rowCount(); ++i) {
                const Quantity qtd = Quantity::fromString(inventario.field(i, 5).asString());
                const Currency custo = inventario.field(i, 2).asCurrency();
                platform::RegistroH010 r;
                r.COD_ITEM = inventario.field(i, 0).asString();
                r.UNID = inventario.field(i, 1).asString();
                r.QTD = {qtd.raw(), 3};
                r.VL_UNIT = dinheiro(custo);
                r.VL_ITEM = dinheiro(valorItemInventario(qtd, custo));
                r.IND_PROP = 0;
                r.TXT_COMPL = inventario.field(i, 3).asString();
                r.COD_CTA = p.conta;
                w.RegistroH010New(r); // adds its value to the H005
            }
        }
    }

    w.WriteBloco_0();
    w.WriteBloco_B();
    w.WriteBloco_C();
    w.WriteBloco_D();
    w.WriteBloco_E();
    w.WriteBloco_G();
    w.WriteBloco_H();
    w.WriteBloco_K();
    w.WriteBloco_1();
    w.WriteBloco_9();
    w.SaveFileTXT();
}

// ---- screen ----

TFMsped::TFMsped(QWidget *owner, const QDate &hoje) : TfrmModelo(owner)
{
    setWindowTitle(QStringLiteral("Gera SPED FISCAL"));
    auto *v = new QVBoxLayout(pnPrincipal);
    auto *gPeriodo = new QGroupBox(QStringLiteral(" Período "), pnPrincipal);
    auto *fp = new QFormLayout(gPeriodo);
    cbMes = new QComboBox(gPeriodo);
    const QStringList meses{"Janeiro", "Fevereiro", "Março", "Abril", "Maio", "Junho", "Julho", "Agosto", "Setembro",
                            "Outubro", "Novembro", "Dezembro"};
    for (int m = 0; m < 12; ++m)
        cbMes->addItem(QStringLiteral("%1 - %2").arg(m + 1, 2, 10, QLatin1Char('0')).arg(meses[m]));
    cbAno = new QComboBox(gPeriodo);
    cbAno->addItem(QString::number(hoje.year() - 1));
    cbAno->addItem(QString::number(hoje.year()));
    if (hoje.month() == 1) {
        cbMes->setCurrentIndex(11);
        cbAno->setCurrentIndex(0);
    } else {
        cbMes->setCurrentIndex(hoje.month() - 2);
        cbAno->setCurrentIndex(1);
    }
    fp->addRow(QStringLiteral("Mês de referência"), cbMes);
    fp->addRow(QString(), cbAno);
    v->addWidget(gPeriodo);

    auto *f = new QFormLayout;
    EDTPastaSalvar = new QLineEdit(appDir(), pnPrincipal);
    EDtNomeSalvar = new QLineEdit(QStringLiteral("SpedFiscal.TXT"), pnPrincipal);
    CBPerfil = new QComboBox(pnPrincipal);
    CBPerfil->addItems({QStringLiteral("Perfil A"), QStringLiteral("Perfil B"), QStringLiteral("Perfil C")});
    CbArquivo = new QComboBox(pnPrincipal);
    CbArquivo->addItems({QStringLiteral("0 - Original"), QStringLiteral("1 - Substituto")});
    chkVersaoAtual = new QCheckBox(QStringLiteral("Usar versão do Layout mais atual"), pnPrincipal);
    chkVersaoAtual->setChecked(true);
    CbMotivoIvent = new QComboBox(pnPrincipal);
    CbMotivoIvent->addItems({QStringLiteral("01 – No final do período"),
                             QStringLiteral("02 – Na mud. de forma de trib. da mercadoria (ICMS)"),
                             QStringLiteral("03 – Na solicitação da baixa cadas., paralisação temp. e outras sit."),
                             QStringLiteral("04 – Na alt. de reg. de pag. – condição do contribuinte"),
                             QStringLiteral("05 – Por determinação dos fiscos")});
    EdtConta = new QLineEdit(pnPrincipal);
    ChInventSemEsto = new QCheckBox(QStringLiteral("Gerar Inventário sem Estoque"), pnPrincipal);
    ChInventPeri = new QCheckBox(QStringLiteral("Gerar Inventário do Período"), pnPrincipal);
    f->addRow(QStringLiteral("Pasta Destino"), EDTPastaSalvar);
    f->addRow(QStringLiteral("Nome do Arquivo"), EDtNomeSalvar);
    f->addRow(QStringLiteral("Perfil"), CBPerfil);
    f->addRow(QStringLiteral("Arquivo"), CbArquivo);
    f->addRow(QString(), chkVersaoAtual);
    f->addRow(QStringLiteral("Motivo do Inventário"), CbMotivoIvent);
    f->addRow(QStringLiteral("Cod. da Conta Analitica"), EdtConta);
    f->addRow(QString(), ChInventSemEsto);
    f->addRow(QString(), ChInventPeri);
    v->addLayout(f);

    gerar = novoBotao("gerar", QStringLiteral("Gerar Arquivo"));
    BitBtn1 = novoBotao("BitBtn1", QStringLiteral("Sair"));
    conecta(gerar, this, &TFMsped::gerarClick);
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::reject);
}

ParametrosSped TFMsped::parametros() const
{
    ParametrosSped p;
    p.empresa = RecProj().iEmp;
    p.mes = cbMes->currentText().left(2).toInt();
    p.ano = cbAno->currentText().toInt();
    p.pasta = EDTPastaSalvar->text().trimmed();
    p.arquivo = EDtNomeSalvar->text().trimmed();
    p.perfil = CBPerfil->currentText().right(1).at(0);
    p.finalidade = CbArquivo->currentIndex();
    p.versaoAtual = chkVersaoAtual->isChecked();
    p.motivoInventario = CbMotivoIvent->currentText().left(2);
    p.conta = EdtConta->text();
    p.inventarioSemEstoque = ChInventSemEsto->isChecked();
    p.inventarioPeriodo = ChInventPeri->isChecked();
    return p;
}

void TFMsped::gerarClick()
{
    // The shared connection, as every screen: the data module's own one is left idle after the upgrade, so
    // nothing finds it gone when the server restarts until this click would.
    try {
        GeraSpedFiscal(conexao(), parametros(), [](const QString &t) { Mensagem(t); });
    } catch (...) {
        RetiraMensagem();
        throw;
    }
    RetiraMensagem();
    dialogs().message({QStringLiteral("Arquivo EFD Gerado com sucesso!!"), QStringLiteral("Vantora"), MsgIcon::Information,
                       MsgButtons::Ok, MsgResult::Ok},
                      this);
}

} // namespace invoices
