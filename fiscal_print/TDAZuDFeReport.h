#pragma once
// Base of every printed fiscal document: output options, margins, PDF destination, credit lines,
// logo, number formats of quantities, unit prices and tax rates, and the band reports' logo
// expansion settings.
#include "core/Currency.h"
#include "dfe_base/Valor.h"

#include <QString>

namespace fiscal_print {

// An exact decimal through a Brazilian number mask (",0.00" style; empty mask ",0.00"), rounded half
// away from zero on the exact value.
QString FormatarDecimalBr(const dfe::Decimal &valor, const QString &mascara = QString());

enum class TDetFormato { tdetInteger, tdetMascara };

// Decimal places or masks of item quantities, unit prices and tax rates.
class TCasasDecimais {
public:
    QString Name() const { return QStringLiteral("CasasDecimais"); }

    TDetFormato Formato = TDetFormato::tdetInteger;
    int qCom() const { return m_qCom; }
    void SetqCom(int valor) { m_qCom = limitar(valor, 4); }
    int vUnCom() const { return m_vUnCom; }
    void SetvUnCom(int valor) { m_vUnCom = limitar(valor, 10); }
    QString MaskqCom = QStringLiteral(",0.00");
    QString MaskvUnCom = QStringLiteral(",0.00");
    int Aliquota() const { return m_aliquota; }
    void SetAliquota(int valor) { m_aliquota = limitar(valor, 4); }
    QString MaskAliquota = QStringLiteral(",0.00");

private:
    static int limitar(int valor, int maximo) { return valor < 1 ? 0 : (valor > maximo ? maximo : valor); }
    int m_qCom = 2;
    int m_vUnCom = 2;
    int m_aliquota = 2;
};

// Where and how a band report stretches the issuer's logo.
class TExpandeLogoMarcaConfig {
public:
    QString Name() const { return QStringLiteral("ExpandeLogoMarcaConfig"); }
    int Altura = 0;
    int Esquerda = 0;
    int Topo = 0;
    int Largura = 0;
    bool Dimensionar = false;
    bool Esticar = true;
};

class TDAZuDFeReport {
public:
    TDAZuDFeReport();
    virtual ~TDAZuDFeReport();
    TDAZuDFeReport(const TDAZuDFeReport &) = delete;
    TDAZuDFeReport &operator=(const TDAZuDFeReport &) = delete;

    // Name of the concrete printer class (used in messages and by the PDF folder rule).
    virtual QString NomeClasse() const { return QStringLiteral("TDAZuDFeReport"); }

    bool FormularioContinuo = false;

    // Trimmed stored folder, or the application folder's "pdf/"; with UsaSeparadorPathPDF, passed
    // through GetSeparadorPathPDF.
    QString PathPDF() const;
    // A value with a file extension also sets NomeDocumento; a blank value keeps the stored folder.
    void SetPathPDF(const QString &valor);
    bool UsaSeparadorPathPDF = false;
    QString Impressora;
    // Shown when Impressora is empty and the system has no default printer: which setting names the printer.
    QString MensagemSemImpressora;
    int NumCopias() const { return m_numCopias; }
    // Negative values are ignored.
    void SetNumCopias(int valor);
    bool MostraSetup = false;
    bool MostraPreview = true;
    bool MostraStatus = true;
    QString Logo;
    QString Sistema;
    QString Usuario;
    QString Site;
    QString Email;
    double MargemInferior = 8.0;
    double MargemSuperior = 8.0;
    double MargemEsquerda = 6.0;
    double MargemDireita = 5.1;
    TCasasDecimais &CasasDecimais() { return m_casasDecimais; }
    const TCasasDecimais &CasasDecimais() const { return m_casasDecimais; }
    bool ExpandeLogoMarca = false;
    TExpandeLogoMarcaConfig &ExpandeLogoMarcaConfig() { return m_expandeLogo; }
    const TExpandeLogoMarcaConfig &ExpandeLogoMarcaConfig() const { return m_expandeLogo; }
    QString NomeDocumento() const { return m_nomeDocumento; }
    // A folder part goes to PathPDF; ".pdf" is appended to a name without extension; blank keeps the name.
    void SetNomeDocumento(const QString &valor);
    bool AlterarEscalaPadrao = false;
    int NovaEscala = 96;
    QString ArquivoPDF() const { return m_arquivoPDF; }
    int IndexImpressaoIndividual = 0;
    int IndexImpressaoEventosIndividual = 0;

    // Document-specific sub-folder of the PDF folder; here the folder unchanged.
    virtual QString GetSeparadorPathPDF(const QString &aInitialPath) const;
    // A whole value prints as its plain digits unless dForcarDecimais.
    virtual QString FormatarQuantidade(const dfe::Decimal &dValor, bool dForcarDecimais = false) const;
    virtual QString FormatarValorUnitario(const dfe::Decimal &dValor) const;
    // The masks of quantities and unit values the decimals set give.
    QString MascaraQuantidade() const;
    QString MascaraValorUnitario() const;
    // An item's quantity as printed: with the decimals set (`mascara`), or with all it has when it has more (never
    // rounded); a whole quantity as its plain digits.
    QString FormatarQuantidadeItem(const dfe::Decimal &qCom) const;
    static QString FormatarQuantidadeItem(const dfe::Decimal &qCom, const QString &mascara);
    // An item's unit value as printed: with the decimals set (`mascara`), or with as many more (up to the document's
    // ten) as it takes for the quantity times the printed value to come to the item's value, to the cent.
    QString FormatarValorUnitarioItem(const dfe::Decimal &vUnCom, core::Currency qCom, core::Currency vProd) const;
    static QString FormatarValorUnitarioItem(const dfe::Decimal &vUnCom, core::Currency qCom, core::Currency vProd,
                                             const QString &mascara);
    virtual QString FormatarAliquota(const dfe::Decimal &dValor) const;
    // Every occurrence of ABloco in ATexto wrapped in ATag and its closing tag ("<n>" -> "</n>").
    QString AplicarAtributoTexto(const QString &ATexto, const QString &ABloco, const QString &ATag) const;

protected:
    void SetArquivoPDF(const QString &valor) { m_arquivoPDF = valor; }

private:
    QString m_pathPDF;
    int m_numCopias = 1;
    TCasasDecimais m_casasDecimais;
    TExpandeLogoMarcaConfig m_expandeLogo;
    QString m_nomeDocumento;
    QString m_arquivoPDF;
};

} // namespace fiscal_print
