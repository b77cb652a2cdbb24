#pragma once
// Base of the CF-e extract printers: the two-way link to the SAT component, the documents of the
// print in progress, the extract settings, the app message and the CF-e QR-code content.
#include "core/Currency.h"
#include "fiscal_print/TDAZuDFeReport.h"
#include "sat/ISatExtrato.h"

#include <QDateTime>
#include <QImage>
#include <QString>

class QIODevice;

namespace sat::dznCFe { class TProd; }

namespace fiscal_print {

enum class TDAZuSATExtratoFiltro { fiNenhum, fiPDF, fiHTML, fiSVG, fiPNG };
enum class TDAZuSATExtratoLayOut { lCompleto, lResumido, lCancelamento };

class TDAZuSATExtratoClass : public TDAZuDFeReport, public sat::ISatExtrato {
public:
    TDAZuSATExtratoClass();
    ~TDAZuSATExtratoClass() override;

    QString NomeClasse() const override { return QStringLiteral("TDAZuSATExtratoClass"); }

    // The SAT link: DAZuSAT() and SetDAZuSAT() of sat::ISatExtrato (two-way).

    bool ImprimeQRCode = true;
    bool ImprimeMsgOlhoNoImposto = true;
    bool ImprimeCPFNaoInformado = true;
    bool ImprimeQRCodeLateral = true;
    bool ImprimeLogoLateral = true;
    TDAZuSATExtratoFiltro Filtro = TDAZuSATExtratoFiltro::fiNenhum;
    QString MsgAppQRCode;
    const QImage &PictureLogo() const { return m_pictureLogo; }
    void SetPictureLogo(const QImage &imagem) { m_pictureLogo = imagem; }
    bool ImprimeDescAcrescItem = true;
    bool ImprimeEmUmaLinha = true;
    bool ImprimeCodigoEan = false;

    // Take the documents (the ones given or the linked component's current ones) and set the layout;
    // a renderer calls these first and then prints.
    void ImprimirExtrato(sat::dznCFe::TCFe *ACFe = nullptr) override;
    void ImprimirExtratoResumido(sat::dznCFe::TCFe *ACFe = nullptr) override;
    void ImprimirExtratoCancelamento(sat::dznCFe::TCFe *ACFe = nullptr,
                                     sat::dznCFeCanc::TCFeCanc *ACFeCanc = nullptr) override;
    virtual void ImprimirExtrato(QIODevice *AStream, sat::dznCFe::TCFe *ACFe = nullptr);
    virtual void ImprimirExtratoResumido(QIODevice *AStream, sat::dznCFe::TCFe *ACFe = nullptr);
    virtual void ImprimirExtratoCancelamento(QIODevice *AStream, sat::dznCFe::TCFe *ACFe = nullptr,
                                             sat::dznCFeCanc::TCFeCanc *ACFeCanc = nullptr);

    // The folder with a trailing delimiter, followed by "SAT".
    QString GetSeparadorPathPDF(const QString &aInitialPath) const override;

    // An item's unit price as printed: a fuel's with three decimals; any other's with the unit-value mask, or with
    // the fewest more decimals for which the quantity times it comes to the item's value.
    QString UnitarioDoItem(const sat::dznCFe::TProd &prod) const;

    // ID|yyyymmddhhnnss|value with two decimals and "."|trimmed CNPJ/CPF|signature.
    QString CalcularConteudoQRCode(const QString &ID, const QDateTime &dEmi_hEmi, core::Currency Valor,
                                   const QString &CNPJCPF, const QString &assinaturaQRCODE) const;

protected:
    sat::dznCFe::TCFe *CFe() const { return m_cfe; }
    sat::dznCFeCanc::TCFeCanc *CFeCanc() const { return m_cfeCanc; }
    TDAZuSATExtratoLayOut Layout() const { return m_layout; }
    QIODevice *Stream() const { return m_stream; }
    // Forgets the stream target once a print is over.
    void LimparStream() { m_stream = nullptr; }

    // "Componente DAZuSAT não atribuído" without a document and without a component.
    void SetInternalCFe(sat::dznCFe::TCFe *ACFe);
    void SetInternalCFeCanc(sat::dznCFeCanc::TCFeCanc *ACFeCanc);

private:
    QImage m_pictureLogo;
    sat::dznCFe::TCFe *m_cfe = nullptr;
    sat::dznCFeCanc::TCFeCanc *m_cfeCanc = nullptr;
    TDAZuSATExtratoLayOut m_layout = TDAZuSATExtratoLayOut::lCompleto;
    QIODevice *m_stream = nullptr;
};

} // namespace fiscal_print
