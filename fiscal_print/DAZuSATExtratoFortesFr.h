#pragma once
// The CF-e extract drawn as a band report of receipt width: sale, summary and cancellation extracts,
// printed (with an optional preview) or exported as PDF to a file or a stream.
#include "fiscal_print/TDAZuSATExtratoReportClass.h"
#include "platform/reports/Report.h"

#include <QStringList>

#include <functional>
#include <memory>

namespace fiscal_print {

class TDAZuSATExtratoFortesFr;

class TDAZuSATExtratoFortes : public TDAZuSATExtratoReportClass {
public:
    TDAZuSATExtratoFortes();
    ~TDAZuSATExtratoFortes() override;
    QString NomeClasse() const override { return QStringLiteral("TDAZuSATExtratoFortes"); }

    void ImprimirExtrato(sat::dznCFe::TCFe *ACFe = nullptr) override;
    void ImprimirExtratoResumido(sat::dznCFe::TCFe *ACFe = nullptr) override;
    void ImprimirExtratoCancelamento(sat::dznCFe::TCFe *ACFe = nullptr,
                                     sat::dznCFeCanc::TCFeCanc *ACFeCanc = nullptr) override;
    void ImprimirExtrato(QIODevice *AStream, sat::dznCFe::TCFe *ACFe = nullptr) override;
    void ImprimirExtratoResumido(QIODevice *AStream, sat::dznCFe::TCFe *ACFe = nullptr) override;
    void ImprimirExtratoCancelamento(QIODevice *AStream, sat::dznCFe::TCFe *ACFe = nullptr,
                                     sat::dznCFeCanc::TCFeCanc *ACFeCanc = nullptr) override;

    // "CFe-" (or "CFeCan-") followed by the key in groups of four joined by "_".
    static QString TituloDoc(const QString &prefixo, const QString &chave);

protected:
    void Imprimir();
    // Lays the report out; the number of pages prepared (a failure counts as none).
    virtual int Preparar(reports::Report &relatorio);

private:
    friend class TDAZuSATExtratoFortesFr;
    sat::dznCFe::TCFe *DocCFe() const { return CFe(); }
    sat::dznCFeCanc::TCFeCanc *DocCFeCanc() const { return CFeCanc(); }
    void ImprimirComFiltroPDF(const std::function<void()> &imprimir);
};

// The layout: the sale/summary report rlVenda and the cancellation report rlCancelamento, with the
// bands, controls and handlers of the extract.
class TDAZuSATExtratoFortesFr {
public:
    explicit TDAZuSATExtratoFortesFr(TDAZuSATExtratoFortes *AOwner);
    ~TDAZuSATExtratoFortesFr();
    TDAZuSATExtratoFortesFr(const TDAZuSATExtratoFortesFr &) = delete;
    TDAZuSATExtratoFortesFr &operator=(const TDAZuSATExtratoFortesFr &) = delete;

    TDAZuSATExtratoFortes *DAZuSATExtrato() const { return fDAZuSATExtrato; }
    bool Resumido() const { return fResumido; }
    void SetResumido(bool valor) { fResumido = valor; }
    const QStringList &ObsFisco() const { return fObsFisco; }

    reports::Report rlVenda;
    reports::Report rlCancelamento;

    // Width, margins and paper of both reports from the component.
    void AjustarPagina();
    // Run before a report is laid out.
    void rlVendaBeforePrint();
    void rlCancelamentoBeforePrint();

private:
    void FormCreate();
    void CriarVenda();
    void CriarCancelamento();
    void MontarCliche(reports::Report &r, const QString &sufixo);
    void PreencherCliche(reports::Report &r, const QString &sufixo);
    void AjustarLogoDoCliche(reports::Report &r, const QString &sufixo);

    void rlsbDetItemDataRecord(int RecNo);
    void rlsbPagamentosDataRecord(int RecNo);
    void rlsbObsFiscoDataRecord(int RecNo);
    void rlbDetItemBeforePrint();
    void rlbDescontosAcrescimosItemBeforePrint();
    void rlbTotaisBeforePrint();
    void rlbPagamentoBeforePrint();
    void rlbObsFiscoBeforePrint();
    void rlDadosEntregaBeforePrint();
    void rlObsContribBeforePrint();
    void AjustarLargurasPaineis(reports::Report &r);

    double Largura() const;
    template <typename T> T &ctl(reports::Report &r, const QString &nome) const
    {
        return dynamic_cast<T &>(*r.find(nome));
    }

    TDAZuSATExtratoFortes *fDAZuSATExtrato = nullptr;
    int fNumItem = 0;
    int fNumPagto = 0;
    int fNumObs = 0;
    QStringList fObsFisco;
    bool fResumido = false;
    bool fLogoVisivel = false;
};

} // namespace fiscal_print
