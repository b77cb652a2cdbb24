#pragma once
// A strict reader of the plain XML the fiscal writers produce, enough to sign a document without
// building a libxml2 tree: elements, attributes in either quote, the five predefined entities,
// text, CDATA sections, default namespaces. Anything else (prefixes, comments, processing instructions,
// character references, a DTD, carriage returns, xml:* attributes) is left to the tree signer,
// which gives the same bytes; so does whatever libxml2 would reject.
#include <QByteArray>
#include <QByteArrayView>

#include <optional>
#include <string>
#include <vector>

namespace dfe {

class XmlPlano {
public:
    // The declaration a document must start with; a fragment has none.
    static constexpr QByteArrayView kDeclaracaoUtf8{"<?xml version=\"1.0\" encoding=\"UTF-8\"?>"};

    // A document is the declaration, optional blanks, one element and optional blanks; a fragment
    // is one element alone. Empty when the text is outside what this reader takes. The text must
    // outlive the reader.
    static std::optional<XmlPlano> LerDocumento(const QByteArray &xml);
    static std::optional<XmlPlano> LerFragmento(const QByteArray &xml);

    // Index of the root element (always 0) and of the first element of that name in document
    // order inside `dentroDe` (itself included), or -1.
    static constexpr int kRaiz = 0;
    int Procurar(QByteArrayView nome, int dentroDe = kRaiz) const;
    bool TemFilhos(int elemento) const { return m_nos[elemento].fim > elemento + 1; }
    bool DeclaraNamespace(int elemento) const { return m_nos[elemento].xmlns >= 0; }

    // Text given to an empty element when writing (the element's content, escaped as text).
    struct Conteudo {
        int elemento;
        QByteArrayView texto;
    };

    // Inclusive canonical XML 1.0 without comments of an element as the apex of its subset.
    void Canonico(int elemento, std::string &saida, const std::vector<Conteudo> &conteudos = {}) const;
    // The element as libxml2 saves it (no self-closing tags), with `inserir` written just before
    // the end tag of element `antesDoFimDe` (-1: nowhere).
    void Gravar(int elemento, std::string &saida, const std::vector<Conteudo> &conteudos = {},
                int antesDoFimDe = -1, QByteArrayView inserir = {}) const;

private:
    struct Atributo {
        int nome, nomeFim;   // name span
        int valor, valorFim; // value span between the quotes, raw
        bool simples;        // no reference and no blank to normalise: copied as it is
    };
    struct No {
        int ini, fimTexto;        // name span (element) or raw text span (text)
        int fim;                  // one past the last node of the subtree
        int atributos, atributosFim;
        int xmlns;                // attribute declaring this element's default namespace, or -1
        int nsEfetivo;            // attribute whose value is the default namespace in scope, or -1
        // An element's offsets: its '<', after its start tag, its end tag's "</", after its end tag.
        int bruto, corpo, fechamento, brutoFim;
        bool elemento;
        bool simples;             // text with nothing to decode
        bool cdata;               // a CDATA section's characters
        bool inicioLiteral;       // start tag written as libxml2 writes it
        bool fimLiteral;          // end tag likewise
        bool ordenado;            // attributes in canonical order
        bool nsRepetido;          // declares the default namespace already in scope
    };

    explicit XmlPlano(const QByteArray &xml) : m_p(xml.constData()), m_n(int(xml.size())) {}
    bool ler(int inicio);
    bool cdata(int i);
    QByteArrayView trecho(int a, int b) const { return QByteArrayView(m_p + a, b - a); }
    template <bool canonico>
    void escrever(int elemento, std::string &saida, const std::vector<Conteudo> &conteudos, int antesDoFimDe,
                  QByteArrayView inserir) const;
    template <bool canonico>
    QByteArrayView abrir(int k, std::string &saida, QByteArrayView acima, std::vector<int> &ordem) const;
    void atributo(const Atributo &a, std::string &saida, bool canonico) const;
    // True when nodes [de, ate) are already written the way the canonical form or libxml2 writes them.
    bool comoVeio(int de, int ate, bool canonico) const;
    QByteArrayView nsEmEscopo(int elemento) const;
    const Conteudo *conteudoDe(int elemento, const std::vector<Conteudo> &conteudos) const;

    const char *m_p;
    int m_n;
    std::vector<No> m_nos;
    std::vector<Atributo> m_atributos;
};

} // namespace dfe
