-- 2.22: supplier invoices
CREATE TABLE nota_entrada (
    id_nota_entrada serial NOT NULL,
    id_empresa integer NOT NULL,
    id_fornecedor integer NOT NULL,
    id_usuario integer NOT NULL,
    id_situacao integer NOT NULL DEFAULT 0,
    numero integer NOT NULL,
    data_emissao date,
    data_entrada date,
    cfop varchar(4),
    serie integer DEFAULT 1,
    valor_icms numeric(10,2) DEFAULT 0,
    valor_base_icms numeric(10,2) DEFAULT 0,
    valor_icms_sub numeric(10,2) DEFAULT 0,
    valor_base_icms_sub numeric(10,2) DEFAULT 0,
    valor_frete numeric(10,2) DEFAULT 0,
    valor_seguro numeric(10,2) DEFAULT 0,
    valor_ipi numeric(10,2) DEFAULT 0,
    valor_despesas numeric(10,2) DEFAULT 0,
    valor_desconto numeric(10,2) DEFAULT 0,
    valor_total numeric(10,2) DEFAULT 0,
    valor_produtos numeric(10,2) DEFAULT 0,
    valor_icms_retido numeric(10,2) DEFAULT 0,
    valor_pis numeric(10,2) DEFAULT 0,
    valor_cofins numeric(10,2) DEFAULT 0,
    chave_autorizacao varchar(100),
    info_complementar text,
    numero_fatura varchar(50),
    tipo_pagamento integer NOT NULL DEFAULT 0,
    id_transportador integer,
    transp_numero_volumes varchar(50),
    transp_quantidade_volumes integer DEFAULT 1,
    transp_especie varchar(50),
    transp_marca varchar(50),
    transp_peso_liquido numeric(15,3),
    transp_peso_bruto numeric(15,3),
    transp_modalidade integer NOT NULL DEFAULT 1,
    transp_placa_numero varchar(8),
    transp_placa_uf varchar(2),
    transp_rntc varchar(20),
    CONSTRAINT pk_nota_entrada PRIMARY KEY (id_nota_entrada)
);

CREATE TABLE nota_entrada_item (
    id_nota_entrada integer NOT NULL,
    id_empresa integer NOT NULL,
    item integer NOT NULL,
    id_material integer NOT NULL,
    codigo_fornecedor varchar(50),
    descricao_fornecedor varchar(200),
    codigo_ean varchar(20),
    cst integer,
    cfop varchar(4),
    quantidade numeric(10,3) NOT NULL DEFAULT 1,
    peso_unitario_liquido numeric(10,3) NOT NULL DEFAULT 0,
    peso_unitario_bruto numeric(10,3) NOT NULL DEFAULT 0,
    valor_unitario numeric(10,2) NOT NULL DEFAULT 0,
    valor_total numeric(10,2) NOT NULL DEFAULT 0,
    valor_frete numeric(10,2) NOT NULL DEFAULT 0,
    valor_seguro numeric(10,2) NOT NULL DEFAULT 0,
    valor_despesas numeric(10,2) NOT NULL DEFAULT 0,
    icms_aliq numeric(10,2) NOT NULL DEFAULT 0,
    icms_aliq_reducao numeric(10,2) NOT NULL DEFAULT 0,
    valor_base_icms numeric(10,2) NOT NULL DEFAULT 0,
    valor_icms numeric(10,2) NOT NULL DEFAULT 0,
    icms_aliq_sub numeric(10,2) NOT NULL DEFAULT 0,
    valor_base_icms_sub numeric(10,2) NOT NULL DEFAULT 0,
    valor_icms_sub numeric(10,2) NOT NULL DEFAULT 0,
    valor_icms_isento numeric(10,2) NOT NULL DEFAULT 0,
    valor_icms_nao_trib numeric(10,2) NOT NULL DEFAULT 0,
    valor_desconto numeric(10,2) NOT NULL DEFAULT 0,
    tipo_ipi integer NOT NULL DEFAULT 0,
    ipi_aliq numeric(10,2) NOT NULL DEFAULT 0,
    pis_aliq numeric(10,2) NOT NULL DEFAULT 0,
    cofins_aliq numeric(10,2) NOT NULL DEFAULT 0,
    valor_base_ipi numeric(10,2) NOT NULL DEFAULT 0,
    valor_base_pis_cofins numeric(10,2) NOT NULL DEFAULT 0,
    valor_ipi numeric(10,2) NOT NULL DEFAULT 0,
    id_situacao integer NOT NULL,
    ncm varchar(10) NOT NULL,
    valor_pis numeric(10,2) NOT NULL DEFAULT 0,
    valor_cofins numeric(10,2) NOT NULL DEFAULT 0,
    unidade varchar(3) NOT NULL,
    serial varchar(100),
    numeracao varchar(100),
    complemento_descricao varchar(200),
    cest varchar(7),
    csosn integer,
    cst_pis integer,
    cst_cofins integer,
    mvast numeric(15,2) DEFAULT 0,
    CONSTRAINT pk_nota_entrada_item PRIMARY KEY (id_nota_entrada, item)
);

CREATE TABLE nota_entrada_doc_referenciado (
    id_nota_entrada integer NOT NULL,
    id_empresa integer NOT NULL,
    item integer NOT NULL,
    tipo_doc varchar(3) NOT NULL,
    chave_nfe varchar(100),
    numero_ecf integer,
    numero_cupom_ecf integer,
    id_situacao integer NOT NULL DEFAULT 4,
    CONSTRAINT pk_nota_entrada_doc_referenciado PRIMARY KEY (id_nota_entrada, item)
);

CREATE TABLE nota_entrada_duplicata (
    id_nota_entrada integer NOT NULL,
    id_empresa integer NOT NULL,
    item integer NOT NULL,
    numero_duplicata varchar(50) NOT NULL,
    data_vencimento date NOT NULL,
    valor numeric(15,2) NOT NULL DEFAULT 0.0,
    id_situacao integer NOT NULL DEFAULT 4,
    CONSTRAINT pk_nota_entrada_duplicata PRIMARY KEY (id_nota_entrada, item)
);

CREATE TABLE materiais_fornecedor (
    id_material integer NOT NULL,
    id_empresa integer NOT NULL,
    id_fornecedor integer NOT NULL,
    codigo_fornecedor varchar(50) NOT NULL,
    CONSTRAINT pk_materiais_fornecedor PRIMARY KEY (id_material, id_empresa, id_fornecedor, codigo_fornecedor)
);

ALTER TABLE empresas ADD COLUMN id_conta_padrao_cpagar_nfe integer;
ALTER TABLE materiais ADD COLUMN codigo_anp varchar(20);
ALTER TABLE nota_saida_item ADD COLUMN codigo_anp varchar(20);

insert into log_versao (versao, data_lancamento, data_atualizacao) values ('2.22.0.0', '2017-08-18', localtimestamp);
