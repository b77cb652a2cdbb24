#pragma once
// The legacy fiscal printer (ECF): its settings, states and the commands the coupon, the readings and the
// card-terminal vouchers use. The makers' drivers are device libraries bound by path
// (platform/BibliotecaDispositivo.h); every command raises EDAZuException when the printer refuses it.
#include "platform/Currency.h"

#include <QDate>
#include <QString>

namespace platform {

enum class TDAZuECFEstado {
    estNaoInicializada,
    estDesconhecido,
    estLivre,
    estVenda,
    estPagamento,
    estRelatorio,
    estBloqueada,
    estRequerZ,
    estRequerX,
    estNaoFiscal,
};

// The state's name as the printer component gives it ("estLivre", ...).
QString NomeEstadoECF(TDAZuECFEstado e);

struct ConfiguracaoECF {
    QString Porta;
    int Modelo = 0;
    int Baud = 9600;
    int DataBits = 8;
    int Parity = 0;
    int StopBits = 0;
    int HandShake = 0;
    bool Retentar = false;
    bool BloqueiaMouseTeclado = false;
    bool ExibeMensagem = false;
    bool ArredondaPorQtd = false;
    bool ArredondaItemMFD = false;
    int TimeOut = 0;
    int IntervaloAposComando = 0;
    int MaxLinhasBuffer = 0;
    int PaginaDeCodigo = 0;
    QString MsgTrabalhando, MsgAguarde;
};

// The coupon footer: state programmes, approximate taxes and print mode.
struct InfoRodapeCupom {
    bool CupomMania = false;
    bool MinasLegal = false;
    bool ParaibaLegal = false;
    bool NotaLegalDFImprimir = false;
    bool NotaLegalDFProgramaDeCredito = false;
    Currency NotaLegalDFValorICMS, NotaLegalDFValorISS;
    Currency ValorAproximadoFederal, ValorAproximadoEstadual, ValorAproximadoMunicipal;
    QString Fonte;
    bool ModoCompacto = false;
    QString NumeroNota; // empty: no invoice number
};

class FiscalPrinter {
public:
    virtual ~FiscalPrinter() = default;

    virtual void Configura(const ConfiguracaoECF &cfg) = 0;
    virtual void Ativar() = 0;
    virtual void Desativar() = 0;
    virtual bool Ativo() const = 0;
    virtual TDAZuECFEstado Estado() = 0;

    virtual void TestaPodeAbrirCupom() = 0;
    // True when the printer holds the ICMS rate / knows the payment form index.
    virtual bool AchaICMSAliquota(Currency aliquota) = 0;
    virtual bool AchaFPGIndice(const QString &indice) = 0;

    virtual void AbreCupom(const QString &cpfCnpj, const QString &nome, const QString &endereco) = 0;
    // tipoDesconto "$" amount or "%" rate; descontoAcrescimo "D" discount or "A" surcharge.
    virtual void VendeItem(const QString &codigo, const QString &descricao, const QString &aliquota, Quantity qtd,
                           Currency unitario, Currency desconto, const QString &tipoDesconto,
                           const QString &descontoAcrescimo, const QString &unidade, int departamento) = 0;
    virtual void SubtotalizaCupom(Currency descontoAcrescimo, const QString &mensagemRodape) = 0;
    virtual void SubtotalizaNaoFiscal(Currency descontoAcrescimo, const QString &mensagemRodape) = 0;
    virtual void EfetuaPagamento(const QString &codFormaPagto, Currency valor) = 0;
    virtual void EfetuaPagamentoNaoFiscal(const QString &codFormaPagto, Currency valor) = 0;
    virtual void InfoRodape(const InfoRodapeCupom &info) = 0;
    virtual void FechaCupom(const QString &observacao) = 0;
    virtual void FechaNaoFiscal(const QString &observacao) = 0;
    virtual void CancelaCupom() = 0;
    virtual void CancelaNaoFiscal() = 0;
    virtual void CorrigeEstadoErro() = 0;

    virtual void AbreRelatorioGerencial() = 0;
    virtual void LinhaRelatorioGerencial(const QString &linhas) = 0;
    virtual void FechaRelatorio() = 0;
    virtual void AbreCupomVinculado(const QString &coo, const QString &codFormaPagto, Currency valor) = 0;
    virtual void LinhaCupomVinculado(const QString &linhas) = 0;

    virtual int LinhasEntreCupons() = 0;
    virtual void PulaLinhas(int linhas) = 0;
    virtual void CortaPapel() = 0;

    virtual void LeituraX() = 0;
    virtual void ReducaoZ() = 0;
    virtual void LeituraMemoriaFiscal(const QDate &inicio, const QDate &fim, bool simplificada) = 0;
    virtual void LeituraMemoriaFiscal(int cooInicial, int cooFinal, bool simplificada) = 0;

    virtual QString NumCupom() = 0;
    virtual Currency Subtotal() = 0;
    virtual Currency TotalPago() = 0;
};

} // namespace platform
