#pragma once
// Scale-label barcodes: the mask rule (TDAZuInStore, EAN-13 labels described position by position) and the
// width rule (label width, product-code width and first digit from the terminal settings).
#include "platform/Currency.h"
#include "platform/Excecao.h"

#include <QString>

#include <functional>
#include <optional>

namespace platform {

// A refused mask or label; the message is the one shown to the user.
class EDAZuInStoreException : public EDAZuException {
public:
    using EDAZuException::EDAZuException;
};

// The GS1 check digit of the first twelve digits of an EAN-13 (weights 1 and 3, modulo 10); -1 when the text
// is not twelve digits.
int DigitoEAN13(const QString &dozeDigitos);
bool EAN13Valido(const QString &codigo);

struct EtiquetaDesmembrada {
    QString codigo;  // the product code run, as on the label
    Quantity peso;   // kilograms
    Currency total;  // two decimals
};

// The mask rule. Each mask position describes the label's character at the same position: the characters
// before the first 'C' are the prefix; 'C' the product code, 'P' the weight in grams, 'T' the total in
// cents (each the run from its first letter, as long as its letter count); anything else is not read.
class TDAZuInStore {
public:
    static QString CodificacaoPadrao() { return QStringLiteral("2CCCC0TTTTTTDV"); }

    QString Codificacao = CodificacaoPadrao();
    // The unit price of a decoded product code (0 when unknown).
    std::function<Currency(const QString &codigo)> OnGetPrecoUnitario;

    // The characters of the mask before its first 'C'.
    QString Prefixo() const;
    // Splits a label: "Codificação inválida!" for a mask shorter than 13 or without a product code,
    // "Código EAN13 inválido!" for a label that is not 13 digits, "Digito verificador do código EAN13
    // inválido!" for a wrong check digit. With a known positive unit price, a weight gives the total
    // (price x weight) and, with no weight, a total gives the weight (total / price).
    EtiquetaDesmembrada Desmembrar(const QString &etiqueta) const;
};

// The width rule.
struct RegraEtiquetaLargura {
    int largura = 13;        // EDBALANCALARGURACODIGOBARRAS
    int larguraProduto = 6;  // EDBALANCALARGURACODIGOPRODUTO
    int digitoInicial = 2;   // EDBALANCACODIGOBARRASDIGITOINICIAL
    bool peso = false;       // RBCODBARRAPESO: the value is a weight, else a price
};

struct EtiquetaLargura {
    int codigo = 0;          // product code, leading zeros dropped
    bool peso = false;
    Quantity quantidade;     // weight mode: value / 1000
    Currency total;          // price mode: value / 100
};

// Nothing when the text is not a label of the rule (another width or first character). A value that does
// not read as a number: EDAZuInStoreException "Informações inválidas!".
std::optional<EtiquetaLargura> LeEtiquetaLargura(const QString &texto, const RegraEtiquetaLargura &regra);
// Price mode: the quantity of a label's total at the product's unit price (three decimals); a price not above
// 0: EDAZuInStoreException "Erro ao calcular quantidade!".
Quantity QuantidadeDoTotal(Currency total, Currency precoUnitario);
// A quantity read from a weight label for a product sold by the unit ("UN" or "PC"): below 1 it is the count
// itself, so it is multiplied by 1000.
Quantity QuantidadeUnidade(Quantity q, const QString &unidade);

} // namespace platform
