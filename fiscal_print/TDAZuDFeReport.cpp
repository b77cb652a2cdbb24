/*
 * Resolves where a printed document is saved and formats its quantities, unit prices and rates.
 * Folder and file name are stored separately, but either setter accepts a full path and may change
 * both, so the order of calls matters. Exact decimals are scaled to an integer and passed through
 * a mask, taken from the decimals settings or widened for an item that needs more places.
 * Subclasses hook in through the virtual folder and format methods.
 */
#include "fiscal_print/TDAZuDFeReport.h"

#include "core/AppContext.h"
#include "platform/DAZuUtil.h"

#include <QFileInfo>

namespace fiscal_print {

QString FormatarDecimalBr(const dfe::Decimal &valor, const QString &mascara)
{
    // Masks carry at most ten decimals; values of the layout fit 128 bits at that scale.
    constexpr int escala = 10;
    const auto v = valor.escaladoLargo(escala);
    // The value 2.5 becomes 25000000000 before masking. One that does not fit yields an empty
    // string, so a blank field means failure, not zero.
    return v ? platform::FormatEscaladoBr(*v, escala, mascara) : QString();
}

TDAZuDFeReport::TDAZuDFeReport()
    : Sistema(QStringLiteral("Projeto DAZu - vantora.com.br"))
{
}

TDAZuDFeReport::~TDAZuDFeReport() = default;

QString TDAZuDFeReport::PathPDF() const
{
    QString pasta = m_pathPDF.trimmed();
    if (pasta.isEmpty())
        pasta = platform::PathWithDelim(core::appDir()) + QStringLiteral("pdf/");
    // The folder is worked out anew on each call, so it can change with the document being
    // printed. The delimiter is applied again because an override may return a path without it.
    if (UsaSeparadorPathPDF)
        pasta = platform::PathWithDelim(GetSeparadorPathPDF(pasta));
    return pasta;
}

void TDAZuDFeReport::SetPathPDF(const QString &valor)
{
    if (valor == m_pathPDF)
        return;
    QString pasta = valor.trimmed();
    const QFileInfo info(pasta);
    // A dot in the last part marks a file name: "out/nota.pdf" gives folder "out/" and name
    // "nota.pdf". A folder with a dot in its name needs a trailing slash to be taken as a folder.
    if (!pasta.isEmpty() && !info.suffix().isEmpty()) {
        // Only the bare name is passed, so this call does not touch the folder.
        SetNomeDocumento(info.fileName());
        const int barra = int(pasta.lastIndexOf(QLatin1Char('/')));
        // A file name with no slash leaves the folder empty here, and the stored one is then kept.
        pasta = barra < 0 ? QString() : pasta.left(barra + 1);
    }
    if (!pasta.isEmpty())
        m_pathPDF = platform::PathWithDelim(pasta);
}

void TDAZuDFeReport::SetNumCopias(int valor)
{
    // Zero is accepted and stored.
    if (valor >= 0)
        m_numCopias = valor;
}

void TDAZuDFeReport::SetNomeDocumento(const QString &valor)
{
    if (valor == m_nomeDocumento)
        return;
    QString nome = valor.trimmed();
    const int barra = int(nome.lastIndexOf(QLatin1Char('/')));
    if (barra >= 0) {
        // The folder is stored before the name is checked, so "out/" changes the folder and keeps
        // the old name.
        m_pathPDF = platform::PathWithDelim(nome.left(barra + 1));
        nome = nome.mid(barra + 1);
    }
    if (nome.isEmpty())
        return;
    // Anything after a last dot counts as an extension, so "nota.v1" gets no ".pdf".
    if (QFileInfo(nome).suffix().isEmpty())
        nome += QStringLiteral(".pdf");
    m_nomeDocumento = nome;
}

QString TDAZuDFeReport::GetSeparadorPathPDF(const QString &aInitialPath) const
{
    return aInitialPath;
}

QString TDAZuDFeReport::MascaraQuantidade() const
{
    // The number of places is ignored in mask mode, and the mask text in the other.
    return m_casasDecimais.Formato == TDetFormato::tdetMascara ? m_casasDecimais.MaskqCom : platform::FloatMask(m_casasDecimais.qCom());
}

QString TDAZuDFeReport::MascaraValorUnitario() const
{
    return m_casasDecimais.Formato == TDetFormato::tdetMascara ? m_casasDecimais.MaskvUnCom
                                                               : platform::FloatMask(m_casasDecimais.vUnCom());
}

QString TDAZuDFeReport::FormatarQuantidade(const dfe::Decimal &dValor, bool dForcarDecimais) const
{
    if (!dForcarDecimais) {
        // Without forced decimals 3 prints as "3", while 2.5 goes on to the mask.
        if (dValor.inteiroSemFracao())
            return dValor.formatar(0);
        // A negative fraction keeps its plain form.
        if (dValor.negativo)
            return dValor.texto().replace(QLatin1Char('.'), QLatin1Char(','));
    }
    return FormatarDecimalBr(dValor, MascaraQuantidade());
}

QString TDAZuDFeReport::FormatarValorUnitario(const dfe::Decimal &dValor) const
{
    return FormatarDecimalBr(dValor, MascaraValorUnitario());
}

namespace {

// The most decimals a mask shows.
int casasDaMascara(const QString &m)
{
    int casas = 0;
    // With no dot in the mask indexOf gives -1, so i starts at 0 and the loop does not run. For
    // ",0.00##" the count is 4.
    for (qsizetype i = m.indexOf(QLatin1Char('.')) + 1; i > 0 && i < m.size() && (m[i] == QLatin1Char('0') || m[i] == QLatin1Char('#')); ++i)
        ++casas;
    return casas;
}

} // namespace

QString TDAZuDFeReport::FormatarQuantidadeItem(const dfe::Decimal &qCom) const
{
    return FormatarQuantidadeItem(qCom, MascaraQuantidade());
}

QString TDAZuDFeReport::FormatarQuantidadeItem(const dfe::Decimal &qCom, const QString &mascara)
{
    const int tem = int(qCom.fracao.size());
    // The mask would round here: 1.23456 under a two-place mask is printed with five places
    // instead.
    if (tem > casasDaMascara(mascara))
        return FormatarDecimalBr(qCom, platform::FloatMask(tem));
    if (qCom.inteiroSemFracao())
        return qCom.formatar(0);
    if (qCom.negativo)
        return qCom.texto().replace(QLatin1Char('.'), QLatin1Char(','));
    return FormatarDecimalBr(qCom, mascara);
}

QString TDAZuDFeReport::FormatarValorUnitarioItem(const dfe::Decimal &vUnCom, core::Currency qCom, core::Currency vProd) const
{
    return FormatarValorUnitarioItem(vUnCom, qCom, vProd, MascaraValorUnitario());
}

QString TDAZuDFeReport::FormatarValorUnitarioItem(const dfe::Decimal &vUnCom, core::Currency qCom, core::Currency vProd,
                                                  const QString &mascara)
{
    const int casas = casasDaMascara(mascara);
    // For 3 units worth 10.00, a price of 3.33 gives only 9.99, so more places are sought, up to
    // ten. A quantity of zero or less skips the search and keeps the mask.
    const std::optional<int> d = qCom.raw() > 0 ? dfe::casasDoUnitario(vUnCom, qCom, vProd, casas, 10) : std::nullopt;
    return d && *d > casas ? FormatarDecimalBr(vUnCom, platform::FloatMask(*d)) : FormatarDecimalBr(vUnCom, mascara);
}

QString TDAZuDFeReport::FormatarAliquota(const dfe::Decimal &dValor) const
{
    const QString mascara = m_casasDecimais.Formato == TDetFormato::tdetMascara
                                ? m_casasDecimais.MaskAliquota
                                : platform::FloatMask(m_casasDecimais.Aliquota());
    return FormatarDecimalBr(dValor, mascara);
}

QString TDAZuDFeReport::AplicarAtributoTexto(const QString &ATexto, const QString &ABloco, const QString &ATag) const
{
    // Replacing an empty block would insert the tags around every character.
    if (ABloco.isEmpty())
        return ATexto;
    QString fechar = ATag;
    fechar.replace(QLatin1String("<"), QLatin1String("</"));
    QString r = ATexto;
    return r.replace(ABloco, ATag + ABloco + fechar);
}

} // namespace fiscal_print
