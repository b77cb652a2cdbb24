#include "dfe_base/dznGerador.h"

#include "dfe_base/DAZuDFeUtil.h"
#include "dfe_base/dznAuxiliar.h"
#include "platform/TextoUtil.h"
#include "platform/Validador.h"

#include "platform/Excecao.h"

#include <QFile>

namespace dfe {

namespace {
using TC = TdznTipoCampo;

const QDate kDataZero(1899, 12, 30);

int casasDecimais(TC t)
{
    switch (t) {
    case TC::tcDe1: return 1;
    case TC::tcDe2: return 2;
    case TC::tcDe3: return 3;
    case TC::tcDe4: return 4;
    case TC::tcDe5: return 5;
    case TC::tcDe6: return 6;
    case TC::tcDe7: return 7;
    case TC::tcDe8: return 8;
    case TC::tcDe10: return 10;
    default: return -1;
    }
}

QString zerosEsquerda(const QString &s, int tamanho)
{
    return s.size() >= tamanho ? s : QString(tamanho - s.size(), QLatin1Char('0')) + s;
}

// A scaled integer written as Decimal::formatar writes it (half away from zero, "-" only when not
// zero; with `suprimir`, a whole number without decimals), without going through text.
QString formatarFixo(int64_t escalado, int escala, int casas, bool suprimir, QChar separador)
{
    static constexpr __int128 kPotencias[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000,
                                              1000000000, 10000000000LL, 100000000000LL};
    const bool negativo = escalado < 0;
    __int128 a = negativo ? -__int128(escalado) : __int128(escalado);
    if (suprimir && a % kPotencias[escala] == 0) {
        casas = 0;
        a /= kPotencias[escala];
    } else if (casas >= escala) {
        a *= kPotencias[casas - escala];
    } else {
        const __int128 div = kPotencias[escala - casas];
        const __int128 resto = a % div;
        a /= div;
        if (resto * 2 >= div)
            ++a;
    }
    char buf[64];
    char *fim = buf + sizeof buf;
    char *p = fim;
    __int128 q = a;
    for (int k = 0; k < casas; ++k) {
        *--p = char('0' + int(q % 10));
        q /= 10;
    }
    if (casas > 0)
        *--p = '.';
    do {
        *--p = char('0' + int(q % 10));
        q /= 10;
    } while (q > 0);
    if (negativo && a != 0)
        *--p = '-';
    QString out = QString::fromLatin1(p, int(fim - p));
    if (casas > 0 && separador != QLatin1Char('.'))
        out[out.size() - casas - 1] = separador;
    return out;
}

QString trim(const QString &s)
{
    return platform::trimControle(s);
}
} // namespace

QString TGerador::identacao() const
{
    return QString(qMax(0, Opcoes.NivelIdentacao * Opcoes.TamanhoIdentacao), QLatin1Char(' '));
}

bool TGerador::comecaComEntrada(const QString &lista, const QString &texto)
{
    // True when an entry of the list starts the text, or starts a part of it after a '|'.
    if (lista.isEmpty())
        return false;
    const QStringView entradas(lista);
    for (qsizetype inicio = 0; inicio < entradas.size();) {
        qsizetype fim = entradas.indexOf(QLatin1Char('|'), inicio);
        if (fim < 0)
            fim = entradas.size();
        const QStringView e = entradas.mid(inicio, fim - inicio);
        inicio = fim + 1;
        if (e.isEmpty())
            continue;
        for (qsizetype p = 0;;) {
            if (QStringView(texto).mid(p).startsWith(e))
                return true;
            const qsizetype barra = texto.indexOf(QLatin1Char('|'), p);
            if (barra < 0)
                break;
            p = barra + 1;
        }
    }
    return false;
}

void TGerador::wGrupo(const QString &TAG, const QString &ID, bool Identar)
{
    const bool fecha = TAG.startsWith(QLatin1Char('/'));
    const QString texto = Prefixo.isEmpty() ? TAG
                          : fecha           ? QString(QLatin1Char('/') + Prefixo + TAG.mid(1))
                                            : QString(Prefixo + TAG);

    gtNivel(ID);

    if (!comecaComEntrada(IgnorarTagNivel, texto)) {
        if (!fecha) {
            TagNivel += QLatin1Char('<') + texto + QLatin1Char('>');
        } else {
            const QString nome = texto.mid(1);
            if (nome.startsWith(QLatin1String("det"))) {
                const int p = TagNivel.indexOf(QLatin1String("<det"));
                if (p >= 0)
                    TagNivel = TagNivel.left(p);
            } else {
                // The first "<nome>" of the trail goes.
                for (qsizetype p = TagNivel.indexOf(nome); p >= 0; p = TagNivel.indexOf(nome, p + 1)) {
                    const qsizetype fim = p + nome.size();
                    if (p > 0 && TagNivel[p - 1] == QLatin1Char('<') && fim < TagNivel.size()
                        && TagNivel[fim] == QLatin1Char('>')) {
                        TagNivel.remove(p - 1, nome.size() + 2);
                        break;
                    }
                }
            }
        }
    }

    if (Identar && fecha)
        --Opcoes.NivelIdentacao;
    if (comecaComEntrada(IgnorarTagIdentacao, texto))
        --Opcoes.NivelIdentacao;

    if (Opcoes.IdentarXML)
        ArquivoFormatoXML += identacao();
    ArquivoFormatoXML += QLatin1Char('<');
    ArquivoFormatoXML += texto;
    ArquivoFormatoXML += Opcoes.IdentarXML ? QLatin1String(">\r\n") : QLatin1String(">");

    if (Identar && !fecha)
        ++Opcoes.NivelIdentacao;
}

void TGerador::wCampo(TdznTipoCampo Tipo, const QString &ID, const QString &TAG, qint16 min, qint16 max,
                      qint16 ocorrencias, const Valor &valor, const QString &Descricao, bool ParseTextoXML,
                      const QString &Atributo)
{
    if (ocorrencias < 0)
        return;
    const QString id = trim(ID);
    const QString atributo = trim(Atributo);
    const QString nome = Prefixo.isEmpty() ? trim(TAG) : Prefixo + trim(TAG);

    QString conteudo;
    bool vazio = false;
    bool sempreVazio = false;
    int vmin = min, vmax = max;

    switch (Tipo) {
    case TC::tcStr:
        conteudo = trim(valor.toString());
        vazio = conteudo.isEmpty();
        break;
    case TC::tcStrOrig:
        conteudo = valor.toString();
        vazio = conteudo.isEmpty();
        break;
    case TC::tcNumStr:
        conteudo = trim(valor.toString());
        vazio = conteudo.isEmpty();
        if (!vazio)
            conteudo = zerosEsquerda(conteudo, vmin);
        break;
    case TC::tcEsp:
        conteudo = trim(valor.toString());
        if (!ValidarNumeros(conteudo))
            wAlerta(id, nome, Descricao, QStringLiteral("Conteúdo inválido"));
        vazio = conteudo.isEmpty();
        break;
    case TC::tcInt:
    case TC::tcInt64: {
        std::optional<qint64> v = valor.toInteger();
        if (v && Tipo == TC::tcInt && (*v < INT32_MIN || *v > INT32_MAX))
            v.reset();
        conteudo = QString::number(v.value_or(0));
        vazio = conteudo == QLatin1String("0") && ocorrencias == 0;
        conteudo = zerosEsquerda(conteudo, vmin);
        break;
    }
    case TC::tcDe1: case TC::tcDe2: case TC::tcDe3: case TC::tcDe4: case TC::tcDe5:
    case TC::tcDe6: case TC::tcDe7: case TC::tcDe8: case TC::tcDe10: {
        const int casas = casasDecimais(Tipo);
        if (!Opcoes.SuprimirDecimais) {
            ++vmin;
            ++vmax;
        }
        int64_t escalado = 0;
        int escala = 0;
        bool zero = true;
        if (valor.fixo(escalado, escala)) {
            zero = escalado == 0;
            conteudo = formatarFixo(escalado, escala, casas, Opcoes.SuprimirDecimais, Opcoes.DecimalChar);
            vazio = zero && ocorrencias == 0;
            conteudo = zerosEsquerda(conteudo, vmin);
            break;
        }
        const std::optional<Decimal> d = valor.toDecimal();
        if (!d) {
            conteudo = QStringLiteral("0.00");
        } else {
            zero = d->zero();
            if (Opcoes.SuprimirDecimais && d->inteiroSemFracao())
                conteudo = d->formatar(0);
            else
                conteudo = d->formatar(casas, Opcoes.DecimalChar);
        }
        vazio = zero && ocorrencias == 0;
        conteudo = zerosEsquerda(conteudo, vmin);
        break;
    }
    case TC::tcDat: case TC::tcDatCFe: case TC::tcDatVcto: case TC::tcDatHor: case TC::tcDatHorCFe: {
        const QDateTime dt = valor.dataHoraEscrita();
        vazio = !dt.isValid() || !dt.date().isValid() || dt.date() == kDataZero;
        if (!vazio) {
            const QDate d = dt.date();
            const QTime t = dt.time();
            switch (Tipo) {
            case TC::tcDat: conteudo = d.toString(QStringLiteral("yyyy-MM-dd")); break;
            case TC::tcDatCFe: conteudo = d.toString(QStringLiteral("yyyyMMdd")); break;
            case TC::tcDatVcto: conteudo = d.toString(QStringLiteral("dd/MM/yyyy")); break;
            case TC::tcDatHor:
                conteudo = d.toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char('T') + t.toString(QStringLiteral("HH:mm:ss"));
                break;
            default:
                conteudo = d.toString(QStringLiteral("yyyyMMdd")) + t.toString(QStringLiteral("HHmmss"));
                break;
            }
        }
        break;
    }
    case TC::tcHor: case TC::tcHorCFe: {
        const QDateTime dt = valor.dataHoraEscrita();
        const QTime t = dt.isValid() ? dt.time() : QTime(0, 0);
        vazio = t.hour() == 0 && t.minute() == 0 && t.second() == 0;
        if (!vazio)
            conteudo = t.toString(Tipo == TC::tcHor ? QStringLiteral("HH:mm:ss") : QStringLiteral("HHmmss"));
        break;
    }
    case TC::tcBoolStr:
        conteudo = valor.toBool() ? QStringLiteral("true") : QStringLiteral("false");
        break;
    case TC::tcDatBol:
        vazio = true;
        sempreVazio = true;
        break;
    }

    QString alerta;
    if (ocorrencias >= 1 && vazio && vmin > 0)
        alerta = QStringLiteral("Nenhum valor informado");
    else if (!conteudo.isEmpty() && conteudo.size() < vmin)
        alerta = QStringLiteral("Tamanho menor que o mínimo permitido");
    if (conteudo.size() > vmax)
        alerta = QStringLiteral("Tamanho maior que o máximo permitido");
    if (!alerta.isEmpty()) {
        const QString valorTexto = valor.toString();
        if (!alerta.contains(QLatin1String("Nenhum valor informado")) && !valorTexto.isEmpty())
            alerta += QStringLiteral(" [") + valorTexto + QLatin1Char(']');
        wAlerta(id, nome, Descricao, alerta);
    }

    if (Opcoes.SomenteValidar)
        return;

    gtCampo(nome, vazio ? QString() : conteudo);

    const bool vazioEscrito = (ocorrencias >= 1 || sempreVazio) && vazio;
    if (!vazioEscrito && ocorrencias < 1 && vazio)
        return;
    // Written straight into the document.
    QString &xml = ArquivoFormatoXML;
    if (Opcoes.IdentarXML)
        xml += identacao();
    xml += QLatin1Char('<');
    xml += nome;
    if (!atributo.isEmpty()) {
        xml += QLatin1Char(' ');
        xml += atributo;
    }
    if (vazioEscrito && Opcoes.TagVaziaNoFormatoResumido) {
        xml += QLatin1String("/>");
    } else {
        xml += QLatin1Char('>');
        if (!vazioEscrito)
            xml += ParseTextoXML ? FiltrarTextoXML(conteudo, Opcoes.RetirarEspacos, Opcoes.RetirarAcentos, Opcoes.QuebraLinha)
                                 : conteudo;
        xml += QLatin1String("</");
        xml += nome;
        xml += QLatin1Char('>');
    }
    if (Opcoes.IdentarXML)
        xml += QLatin1String("\r\n");
}

void TGerador::wCampoCNPJCPF(const QString &ID1, const QString &ID2, const QString &CNPJCPF, bool obrigatorio,
                             bool PreencheZeros, const QString &Tag)
{
    // Letters stay: a CNPJ may be alphanumeric.
    QString doc = platform::soAlfanumericos(trim(CNPJCPF));
    int n = doc.size();
    const qint16 ocorrencia = obrigatorio ? 1 : 0;
    const bool cpf = Tag == QLatin1String("CPF") || (Tag != QLatin1String("CNPJ") && n >= 1 && n <= 11);
    if (cpf) {
        if (PreencheZeros && n < 11 && n > 0) {
            doc = zerosEsquerda(doc, 11);
            n = 11;
        }
        wCampo(TC::tcStr, ID2, QStringLiteral("CPF"), 0, 11, ocorrencia, doc);
        if (!ValidarCPF(doc))
            wAlerta(ID2, QStringLiteral("CPF"), QStringLiteral("CPF"), QStringLiteral("Conteúdo inválido"));
    } else {
        if (PreencheZeros && n < 14 && (obrigatorio || n > 0)) {
            doc = zerosEsquerda(doc, 14);
            n = 14;
        }
        wCampo(TC::tcStr, ID1, QStringLiteral("CNPJ"), 0, 14, ocorrencia, doc);
        if (n > 0 && !ValidarCNPJ(doc))
            wAlerta(ID1, QStringLiteral("CNPJ"), QStringLiteral("CNPJ"), QStringLiteral("Conteúdo inválido"));
    }
    if (n != 0 && n != 11 && n != 14)
        wAlerta(ID1 + QLatin1Char('-') + ID2, QStringLiteral("CNPJ-CPF"), QStringLiteral("CNPJ/CPF"),
                QStringLiteral("Conteúdo inválido"));
}

void TGerador::wCampoCNPJ(const QString &ID, const QString &CNPJ, int cPais, bool obrigatorio)
{
    if (cPais == 1058) {
        const QString doc = platform::soAlfanumericos(trim(CNPJ));
        // An alphanumeric CNPJ is written as text; a numeric one keeps the digits-only check.
        const bool letras = doc != platform::soNumeros(doc);
        wCampo(letras ? TC::tcStr : TC::tcEsp, ID, QStringLiteral("CNPJ"), 14, 14, obrigatorio ? 1 : 0, doc,
               QStringLiteral("CNPJ(MF)"));
        if (!ValidarCNPJ(doc))
            wAlerta(ID, QStringLiteral("CNPJ"), QStringLiteral("CNPJ(MF)"), QStringLiteral("Conteúdo inválido"));
    } else {
        wCampo(TC::tcStr, ID, QStringLiteral("CNPJ"), 0, 0, 1, QString());
    }
}

void TGerador::wAlerta(const QString &ID, const QString &TAG, const QString &Descricao, const QString &Alerta)
{
    if (trim(Alerta).isEmpty())
        return;
    QString linha = Opcoes.FormatoAlerta;
    linha.replace(QLatin1String("%TAGNIVEL%"), TagNivel);
    linha.replace(QLatin1String("%TAG%"), TAG);
    linha.replace(QLatin1String("%ID%"), ID);
    linha.replace(QLatin1String("%MSG%"), Alerta);
    linha.replace(QLatin1String("%DESCRICAO%"), trim(Descricao));
    ListaDeAlertas.append(linha);
}

void TGerador::wTexto(const QString &Texto)
{
    ArquivoFormatoXML += Texto;
}

bool TGerador::SalvarArquivo(const QString &CaminhoArquivo, TdznFormatoGravacao FormatoGravacao)
{
    const QString &texto = FormatoGravacao == TdznFormatoGravacao::fgXML ? ArquivoFormatoXML : ArquivoFormatoTXT;
    QFile f(CaminhoArquivo);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw platform::EDAZuException(QStringLiteral("Não foi possível gravar o arquivo ") + CaminhoArquivo +
                                       QStringLiteral(": ") + f.errorString());
    const QByteArray dados = (texto + QStringLiteral("\r\n")).toUtf8();
    if (f.write(dados) != dados.size())
        throw platform::EDAZuException(QStringLiteral("Não foi possível gravar o arquivo ") + CaminhoArquivo +
                                       QStringLiteral(": ") + f.errorString());
    return true;
}

void TGerador::gtNivel(const QString &ID)
{
    IDNivel = ID.toUpper();
}

void TGerador::gtCampo(const QString &, const QString &)
{
}

void TGerador::gtAjustarRegistros(const QString &)
{
}

} // namespace dfe
