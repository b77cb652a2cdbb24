-- Base schema: the tables, functions and rows a database holds before the first upgrade script (2.21).
-- Run on an empty database; the upgrade scripts follow in version order.

-- Version table ------------------------------------------------------------------------------------
CREATE TABLE log_versao (
    versao varchar(10),
    data_lancamento date,
    data_atualizacao timestamp
);

-- Id reservations: the last id handed out per table, company and filter.
CREATE TABLE reserva_id (chave varchar(400) PRIMARY KEY, ultimo integer NOT NULL);

-- Places ------------------------------------------------------------------------------------------
CREATE TABLE paises (
    pai_001 integer NOT NULL,
    pai_002 varchar(60) NOT NULL,
    pai_003 varchar(10),
    CONSTRAINT pk_paises PRIMARY KEY (pai_001)
);

CREATE TABLE estados (
    est_001 integer NOT NULL,
    est_002 varchar(60),
    est_003 varchar(2) NOT NULL,
    est_004 varchar(2),
    pai_001 integer,
    CONSTRAINT pk_estados PRIMARY KEY (est_001)
);

CREATE TABLE cidades (
    cid_001 integer NOT NULL,
    cid_002 varchar(75) NOT NULL,
    cid_003 varchar(10),
    est_001 integer NOT NULL,
    CONSTRAINT pk_cidades PRIMARY KEY (cid_001)
);

CREATE TABLE ceps (
    cep_001 integer NOT NULL,
    cep_002 varchar(9) NOT NULL,
    cep_003 varchar(125),
    cep_004 varchar(125),
    cid_001 integer,
    CONSTRAINT pk_ceps PRIMARY KEY (cep_001)
);

-- Companies and users ------------------------------------------------------------------------------
CREATE TABLE empresas (
    emp_001 integer NOT NULL,
    emp_002 varchar(100) NOT NULL,
    emp_003 varchar(100),
    emp_004 varchar(20),
    emp_005 varchar(20),
    emp_006 varchar(20),
    emp_007 varchar(20),
    emp_008 varchar(100),
    emp_011 bytea,
    emp_012 integer NOT NULL DEFAULT 1,
    emp_013 varchar(20),
    emp_014 varchar(100),
    cep_002 varchar(9),
    cep_003 varchar(125),
    cep_004 varchar(125),
    cid_001 integer,
    sit_001 integer NOT NULL DEFAULT 4,
    crt_codigo integer,
    ramo_atividade integer,
    b_pdv_coletivo boolean DEFAULT false,
    b_permite_fechamento_caixa_venda_aberta boolean DEFAULT false,
    b_permite_fechamento_caixa_outro_usuario boolean NOT NULL DEFAULT false,
    b_permite_fechamento_caixa_venda_pag_antecipado boolean NOT NULL DEFAULT false,
    b_utiliza_controle_cliente boolean NOT NULL DEFAULT false,
    b_utiliza_controle_ambiente boolean NOT NULL DEFAULT false,
    taxadeliverypadrao numeric(15,2) DEFAULT 0,
    numero_comanda_inicio integer DEFAULT 1,
    numero_comanda_fim integer DEFAULT 999,
    numero_nfe integer NOT NULL DEFAULT 0,
    serie_nfe integer NOT NULL DEFAULT 1,
    numero_nfce integer NOT NULL DEFAULT 0,
    serie_nfce integer NOT NULL DEFAULT 1,
    taxa_juros numeric(15,2) NOT NULL DEFAULT 0,
    comissao_vendedor numeric(15,2) DEFAULT 0,
    aliqfednacionalpadrao numeric(15,2) DEFAULT 0,
    aliqestadualpadrao numeric(15,2) DEFAULT 0,
    aliqmunicipalpadrao numeric(15,2) DEFAULT 0,
    usu_001_1 integer,
    dat_001_1 timestamp,
    usu_001_2 integer,
    dat_001_2 timestamp,
    CONSTRAINT pk_empresas PRIMARY KEY (emp_001)
);

CREATE TABLE usuarios (
    usu_001 integer NOT NULL,
    usu_002 varchar(30) NOT NULL,
    usu_003 varchar(30) NOT NULL,
    usu_004 varchar(255),
    usu_005 bytea,
    sit_001 integer NOT NULL DEFAULT 4,
    usu_001_1 integer,
    dat_001_1 timestamp,
    usu_001_2 integer,
    dat_001_2 timestamp,
    usu_001_3 integer,
    dat_001_3 timestamp,
    b_acesso_venda_mesa boolean NOT NULL DEFAULT false,
    b_acesso_venda_comanda boolean NOT NULL DEFAULT false,
    b_acesso_venda_balcao boolean NOT NULL DEFAULT false,
    b_acesso_venda_pdv boolean NOT NULL DEFAULT false,
    b_acesso_venda_touch boolean NOT NULL DEFAULT false,
    b_acesso_venda_delivery boolean NOT NULL DEFAULT false,
    b_acesso_caixa boolean NOT NULL DEFAULT false,
    b_acesso_abertura_caixa boolean NOT NULL DEFAULT false,
    b_acesso_mov_caixa boolean NOT NULL DEFAULT false,
    b_alteracao_estoque boolean NOT NULL DEFAULT false,
    b_acesso_produtos boolean NOT NULL DEFAULT false,
    b_acesso_clientes boolean NOT NULL DEFAULT false,
    b_acesso_usuarios boolean NOT NULL DEFAULT false,
    b_acesso_cpagar_creceber boolean NOT NULL DEFAULT false,
    b_acesso_nfe boolean NOT NULL DEFAULT false,
    b_acesso_configuracao boolean NOT NULL DEFAULT false,
    b_acesso_devolucao boolean NOT NULL DEFAULT false,
    b_acesso_promocao boolean NOT NULL DEFAULT false,
    b_permite_acesso_orcamento boolean NOT NULL DEFAULT false,
    b_alteracao_precou_venda boolean NOT NULL DEFAULT false,
    b_libera_venda_conta_atraso boolean NOT NULL DEFAULT false,
    b_cancelamento_mesa boolean NOT NULL DEFAULT false,
    b_cancelamento_balcao boolean NOT NULL DEFAULT false,
    b_cancelamento_pdv boolean NOT NULL DEFAULT false,
    b_cancelamento_delivery boolean NOT NULL DEFAULT false,
    b_transferencia_mesa boolean NOT NULL DEFAULT false,
    b_permite_transferencia_item boolean NOT NULL DEFAULT false,
    b_permite_juntar_mesa_comanda boolean NOT NULL DEFAULT false,
    b_permite_fechamento_mesa_comanda boolean NOT NULL DEFAULT false,
    b_permite_prefechamento_mesa_comanda boolean NOT NULL DEFAULT false,
    b_permite_pag_antecipado_mesa_comanda boolean NOT NULL DEFAULT false,
    b_reabrir_mesa_comanda boolean NOT NULL DEFAULT false,
    b_funcao_garcom boolean NOT NULL DEFAULT false,
    b_funcao_vendedor boolean NOT NULL DEFAULT false,
    b_funcao_entregador boolean NOT NULL DEFAULT false,
    CONSTRAINT pk_usuarios PRIMARY KEY (usu_001)
);

-- Saved grid layouts per company and user.
CREATE TABLE layout_cons (
    id_empresa integer NOT NULL,
    id_usuario integer NOT NULL,
    formulario varchar(100) NOT NULL,
    grade varchar(100) NOT NULL DEFAULT '',
    layout text,
    CONSTRAINT pk_layout_cons PRIMARY KEY (id_empresa, id_usuario, formulario, grade)
);

-- Customers, suppliers, neighbourhoods ------------------------------------------------------------
CREATE TABLE bairro (
    bai_001 integer NOT NULL,
    emp_001 integer NOT NULL,
    bai_002 varchar(60) NOT NULL,
    bai_003 numeric(15,2) NOT NULL DEFAULT 0,
    cid_001 integer,
    sit_001 integer NOT NULL DEFAULT 4,
    usu_001_1 integer,
    dat_001_1 timestamp,
    usu_001_2 integer,
    dat_001_2 timestamp,
    usu_001_3 integer,
    dat_001_3 timestamp,
    CONSTRAINT pk_bairro PRIMARY KEY (bai_001, emp_001)
);

CREATE TABLE clientes (
    cli_001 integer NOT NULL,
    emp_001 integer NOT NULL,
    cli_002 varchar(80) NOT NULL,
    cli_003 varchar(80) NOT NULL DEFAULT '',
    cli_004 varchar(20),
    cli_005 varchar(20),
    cli_006 varchar(20),
    cli_007 varchar(100),
    cli_008 varchar(20),
    cli_009 varchar(100),
    cli_012 varchar(20),
    cli_013 varchar(20),
    cli_014 varchar(20),
    cli_017 numeric(15,2),
    cep_002 varchar(9),
    cep_003 varchar(125),
    cep_004 varchar(125),
    bai_001 integer,
    cid_001 integer,
    cidade_desc varchar(100),
    uf varchar(2),
    celular1 varchar(20),
    celular2 varchar(20),
    email varchar(100),
    observacao varchar(500),
    codigo_fidelidade varchar(100),
    pontos_atuais integer DEFAULT 0,
    data_nascimento date,
    sit_001 integer NOT NULL DEFAULT 4,
    obs_bloqueio varchar(200),
    tipo_pessoa varchar(1) NOT NULL DEFAULT 'F',
    situacao_ie varchar(1) NOT NULL DEFAULT 'N',
    sexo varchar(1) NOT NULL DEFAULT 'M',
    saldo_atual numeric(15,2) DEFAULT 0,
    limite_credito numeric(15,2) DEFAULT 0,
    b_limite_fiado boolean NOT NULL DEFAULT false,
    id_situacao_spc integer DEFAULT 1,
    data_consulta_spc date,
    dia_vencimento integer,
    num_dias_atraso integer,
    num_dias_aviso integer,
    taxa_juros numeric(15,2) DEFAULT 0,
    filiacao_mae varchar(80),
    filiacao_pai varchar(80),
    nome_conjuge varchar(80),
    profissao varchar(80),
    estado_civil varchar(20),
    ram_001 integer,
    for_001 integer,
    con_001 integer,
    usu_001_1 integer,
    dat_001_1 timestamp,
    usu_001_2 integer,
    dat_001_2 timestamp,
    usu_001_3 integer,
    dat_001_3 timestamp,
    CONSTRAINT pk_clientes PRIMARY KEY (cli_001, emp_001)
);

CREATE TABLE fornecedor (
    id_fornecedor integer NOT NULL,
    id_empresa integer NOT NULL,
    nome_fantasia varchar(100),
    razao_social varchar(100),
    tipo_pessoa varchar(1) DEFAULT 'J',
    cnpj varchar(20),
    cpf varchar(20),
    inscricao_estadual varchar(20),
    inscricao_municipal varchar(20),
    endereco_cep varchar(9),
    endereco_logradouro varchar(125),
    endereco_numero varchar(20),
    endereco_complemento varchar(100),
    endereco_bairro varchar(125),
    id_cidade integer,
    endereco_cidade varchar(100),
    endereco_uf varchar(2),
    codigo_municipio varchar(10),
    codigo_ibge varchar(10),
    cnae varchar(20),
    telefone1 varchar(20),
    telefone2 varchar(20),
    celular1 varchar(20),
    celular2 varchar(20),
    nome_contato1 varchar(100),
    nome_contato2 varchar(100),
    email varchar(100),
    site varchar(100),
    banco varchar(50),
    agencia varchar(20),
    conta varchar(20),
    observacoes text,
    data_cadastro timestamp DEFAULT localtimestamp,
    id_usuario_cadastro integer,
    id_situacao integer NOT NULL DEFAULT 4,
    CONSTRAINT pk_fornecedor PRIMARY KEY (id_fornecedor, id_empresa)
);

-- Products ------------------------------------------------------------------------------------------
CREATE TABLE categoria (
    cat_001 integer NOT NULL,
    emp_001 integer NOT NULL,
    cat_002 varchar(40) NOT NULL,
    cat_003 integer NOT NULL DEFAULT 0,
    sit_001 integer NOT NULL DEFAULT 4,
    b_exibir_icone boolean NOT NULL DEFAULT false,
    arquivo_img varchar(200),
    codigo_departamento_balanca integer DEFAULT 0,
    usu_001_1 integer,
    dat_001_1 timestamp,
    usu_001_2 integer,
    dat_001_2 timestamp,
    dat_001_3 timestamp,
    CONSTRAINT pk_categoria PRIMARY KEY (cat_001, emp_001)
);

CREATE TABLE unidades (
    uni_001 integer NOT NULL,
    emp_001 integer NOT NULL,
    uni_002 varchar(15) NOT NULL,
    uni_003 varchar(3) NOT NULL,
    sit_001 integer NOT NULL DEFAULT 4,
    usu_001_1 integer,
    dat_001_1 timestamp,
    usu_001_2 integer,
    dat_001_2 timestamp,
    usu_001_3 integer,
    dat_001_3 timestamp,
    CONSTRAINT pk_unidades PRIMARY KEY (uni_001, emp_001)
);

CREATE TABLE materiais (
    mat_001 integer NOT NULL,
    emp_001 integer NOT NULL,
    mat_002 varchar(15),
    mat_003 varchar(60) NOT NULL,
    mat_004 varchar(50),
    mat_005 varchar(8),
    mat_006 numeric(15,4) DEFAULT 0,
    mat_007 text,
    mat_008 numeric(15,2) NOT NULL DEFAULT 0,
    mat_009 integer,
    mat_010 bytea,
    mat_011 text,
    mat_012 numeric(15,4) DEFAULT 0,
    mat_013 timestamp,
    mat_014 numeric(15,3) DEFAULT 0,
    mat_015 numeric(15,3) DEFAULT 0,
    mat_016 numeric(15,3) DEFAULT 0,
    mat_017 numeric(15,3),
    mat_018 numeric(15,2) DEFAULT 0,
    mat_019 varchar(30),
    mat_020 numeric(15,3),
    mat_021 integer DEFAULT 0,
    sit_001 integer NOT NULL DEFAULT 4,
    mtp_001 integer,
    cat_001 integer,
    uni_001 integer,
    tipo_producao varchar(1),
    tempo_producao integer,
    b_exige_alterar_preco_venda boolean NOT NULL DEFAULT false,
    b_exige_70pc_valor_unit boolean NOT NULL DEFAULT false,
    b_peso_balanca boolean NOT NULL DEFAULT false,
    b_exporta_peso_balanca boolean NOT NULL DEFAULT false,
    dias_validade integer DEFAULT 0,
    tara_balanca numeric(15,3) DEFAULT 0,
    b_venda_tamanho boolean NOT NULL DEFAULT false,
    tamanho_padrao varchar(2),
    valor_tam_p numeric(15,2) DEFAULT 0,
    valor_tam_m numeric(15,2) DEFAULT 0,
    valor_tam_g numeric(15,2) DEFAULT 0,
    valor_tam_gg numeric(15,2) DEFAULT 0,
    valor_tam_extra numeric(15,2) DEFAULT 0,
    valor_tabela2 numeric(15,2) DEFAULT 0,
    valor_atacado numeric(15,2) DEFAULT 0,
    ncm varchar(10),
    cest varchar(7),
    orm_codigo integer DEFAULT 0,
    cst_consumidor integer,
    cso_codigo integer,
    pis_codigo_saida integer,
    cof_codigo_saida integer,
    icms numeric(15,2) DEFAULT 0,
    ipi numeric(15,2) DEFAULT 0,
    pis numeric(15,2) DEFAULT 0,
    cofins numeric(15,2) DEFAULT 0,
    redbasecalcicms numeric(15,2) DEFAULT 0,
    redbasecalcst numeric(15,2) DEFAULT 0,
    cfop_consumidor varchar(4),
    usu_001_1 integer,
    dat_001_1 timestamp,
    usu_001_2 integer,
    dat_001_2 timestamp,
    CONSTRAINT pk_materiais PRIMARY KEY (mat_001, emp_001)
);

CREATE TABLE desc_tamanho_material (
    id_empresa integer NOT NULL,
    tamanho_p varchar(30) DEFAULT 'PEQUENO',
    tamanho_m varchar(30) DEFAULT 'MÉDIO',
    tamanho_g varchar(30) DEFAULT 'GRANDE',
    tamanho_gg varchar(30) DEFAULT 'GIGANTE',
    tamanho_extra varchar(30) DEFAULT 'EXTRA',
    CONSTRAINT pk_desc_tamanho_material PRIMARY KEY (id_empresa)
);

CREATE TABLE composicao (
    id_composicao integer NOT NULL,
    id_empresa integer NOT NULL,
    descricao varchar(100),
    valor_custo numeric(15,4) DEFAULT 0,
    estoque numeric(15,3) DEFAULT 0,
    estoque_minimo numeric(15,3) DEFAULT 0,
    id_unidade integer,
    id_situacao integer NOT NULL DEFAULT 4,
    CONSTRAINT pk_composicao PRIMARY KEY (id_composicao, id_empresa)
);

CREATE TABLE materiais_composicao (
    id_material integer NOT NULL,
    id_empresa integer NOT NULL,
    id_composicao integer NOT NULL,
    quantidade numeric(15,3) NOT NULL DEFAULT 0,
    CONSTRAINT pk_materiais_composicao PRIMARY KEY (id_material, id_empresa, id_composicao)
);

CREATE TABLE opcional (
    id_opcional integer NOT NULL,
    id_empresa integer NOT NULL,
    descricao varchar(100),
    valor numeric(15,2) DEFAULT 0,
    id_situacao integer NOT NULL DEFAULT 4,
    CONSTRAINT pk_opcional PRIMARY KEY (id_opcional, id_empresa)
);

-- Weekly promotions (first layout; replaced by version 2.36).
CREATE TABLE promocao (
    id_promocao serial,
    id_empresa integer,
    id_material integer,
    CONSTRAINT pk_promocao PRIMARY KEY (id_promocao)
);

CREATE TABLE movimentoestoque (
    id_movimento serial NOT NULL,
    id_empresa integer NOT NULL,
    id_material integer NOT NULL,
    quantidade numeric(15,3) NOT NULL DEFAULT 0,
    id_usuario integer,
    observacao varchar(500),
    tipo_movimento varchar(1) NOT NULL,
    data date DEFAULT current_date,
    id_fornecedor integer,
    valor_venda numeric(15,4) DEFAULT 0,
    valor_custo numeric(15,4) DEFAULT 0,
    id_venda integer,
    id_vendaitem integer,
    CONSTRAINT pk_movimentoestoque PRIMARY KEY (id_movimento)
);

CREATE TABLE movimento_estoque_composicao (
    id_movimento serial NOT NULL,
    id_empresa integer NOT NULL,
    id_composicao integer NOT NULL,
    quantidade numeric(15,3) NOT NULL DEFAULT 0,
    id_usuario integer,
    observacao varchar(500),
    tipo_movimento varchar(1) NOT NULL,
    data date DEFAULT current_date,
    id_fornecedor integer,
    valor_venda numeric(15,4) DEFAULT 0,
    valor_custo numeric(15,4) DEFAULT 0,
    id_venda integer,
    id_vendaitem integer,
    CONSTRAINT pk_movimento_estoque_composicao PRIMARY KEY (id_movimento)
);

-- Tables and environments -------------------------------------------------------------------------
-- Environments (first layout; replaced by version 2.27).
CREATE TABLE ambiente (
    id_empresa integer NOT NULL,
    ambiente1 varchar(50),
    ambiente2 varchar(50),
    ambiente3 varchar(50),
    ambiente4 varchar(50),
    CONSTRAINT pk_ambiente PRIMARY KEY (id_empresa)
);

CREATE TABLE mesa (
    mes_001 integer NOT NULL,
    emp_001 integer NOT NULL,
    mes_002 varchar(40),
    mes_003 integer,
    sit_001 integer NOT NULL DEFAULT 4,
    ambiente integer,
    nome_reserva varchar(100),
    telefone_reserva varchar(20),
    data_reserva date,
    hora_reserva time,
    usu_001_1 integer,
    dat_001_1 timestamp,
    CONSTRAINT pk_mesa PRIMARY KEY (mes_001, emp_001)
);

-- Payment forms, accounts and conditions ----------------------------------------------------------
CREATE TABLE conta (
    id_conta integer NOT NULL,
    id_empresa integer NOT NULL,
    descricao varchar(100) NOT NULL,
    b_pagar boolean NOT NULL DEFAULT true,
    b_receber boolean NOT NULL DEFAULT true,
    id_situacao integer NOT NULL DEFAULT 4,
    CONSTRAINT pk_conta PRIMARY KEY (id_conta, id_empresa)
);

CREATE TABLE contacorrente (
    id_contacorrente integer NOT NULL,
    id_empresa integer NOT NULL,
    agencia varchar(20) NOT NULL,
    conta varchar(20) NOT NULL,
    banco varchar(50) NOT NULL,
    saldo numeric(15,2) NOT NULL DEFAULT 0,
    observacao varchar(100),
    id_situacao integer NOT NULL DEFAULT 4,
    CONSTRAINT pk_contacorrente PRIMARY KEY (id_contacorrente, id_empresa)
);

CREATE TABLE formapgto (
    for_001 integer NOT NULL,
    emp_001 integer NOT NULL,
    for_002 varchar(40) NOT NULL,
    sit_001 integer NOT NULL DEFAULT 4,
    sfi_codigo integer NOT NULL DEFAULT 1,
    codigo_ecf integer NOT NULL DEFAULT 0,
    bandeira_cartao char(1),
    b_devolucao boolean NOT NULL DEFAULT false,
    b_fiado boolean NOT NULL DEFAULT false,
    id_conta integer,
    usu_001_1 integer,
    dat_001_1 timestamp,
    usu_001_2 integer,
    dat_001_2 timestamp,
    CONSTRAINT pk_formapgto PRIMARY KEY (for_001, emp_001)
);

CREATE TABLE condicaopagamento (
    id_condicaopagamento integer NOT NULL,
    id_empresa integer NOT NULL,
    descricao varchar(100) NOT NULL,
    numero_parcelas integer NOT NULL DEFAULT 1,
    periodicidade_inicio integer DEFAULT 0,
    id_situacao integer NOT NULL DEFAULT 4,
    CONSTRAINT pk_condicaopagamento PRIMARY KEY (id_condicaopagamento, id_empresa)
);

CREATE TABLE condicaopagamentoparcela (
    id_condicaopagamento integer NOT NULL,
    id_empresa integer NOT NULL,
    nro_parcela integer NOT NULL,
    dias_prazo integer NOT NULL DEFAULT 0,
    CONSTRAINT pk_condicaopagamentoparcela PRIMARY KEY (id_condicaopagamento, id_empresa, nro_parcela)
);

-- Cash register ------------------------------------------------------------------------------------
CREATE TABLE caixa (
    id_caixa integer NOT NULL,
    id_empresa integer NOT NULL,
    data_abertura timestamp,
    hora_abertura time,
    valor_inicial numeric(15,2) NOT NULL DEFAULT 0,
    id_usuario integer,
    id_situacao integer NOT NULL DEFAULT 4,
    periodo_abertura integer,
    terminal varchar(100),
    data_fechamento timestamp,
    hora_fechamento time,
    valor_informado_dinheiro numeric(15,2) DEFAULT 0,
    valor_informado_cartao numeric(15,2) DEFAULT 0,
    valor_informado_cheque numeric(15,2) DEFAULT 0,
    valor_informado_outros numeric(15,2) DEFAULT 0,
    periodo_fechamento integer,
    id_usuario_fechamento integer,
    valor_total numeric(15,2),
    observacao varchar(200),
    CONSTRAINT pk_caixa PRIMARY KEY (id_caixa, id_empresa)
);

CREATE TABLE caixaitem (
    id_caixa integer NOT NULL,
    id_empresa integer NOT NULL,
    item integer NOT NULL,
    tipo_movimento varchar(1) NOT NULL,
    valor numeric(15,2) NOT NULL DEFAULT 0,
    data timestamp DEFAULT localtimestamp,
    hora time DEFAULT localtime,
    observacao varchar(500),
    id_formapgto integer,
    id_venda integer,
    item_encerravenda integer,
    id_encerravenda integer,
    classificacao varchar(1),
    antecipado boolean NOT NULL DEFAULT false,
    id_cpagar integer,
    id_creceber integer,
    CONSTRAINT pk_caixaitem PRIMARY KEY (id_caixa, id_empresa, item)
);

-- Sales --------------------------------------------------------------------------------------------
CREATE TABLE venda (
    ven_001 integer NOT NULL,
    emp_001 integer NOT NULL,
    ven_002 integer DEFAULT 0,
    ven_004 timestamp DEFAULT localtimestamp,
    ven_007 numeric(15,2) DEFAULT 0,
    ven_008 numeric(15,2) DEFAULT 0,
    ven_009 numeric(15,2) DEFAULT 0,
    ven_015 integer DEFAULT 0,
    ven_023 varchar(1) DEFAULT 'N',
    ven_024 varchar(1),
    ven_025 integer,
    ven_026 integer,
    ven_027 text,
    ven_029 integer,
    ven_033 varchar(20),
    ven_034 varchar(100),
    ven_036 varchar(20),
    ven_037 timestamp,
    ven_038 varchar(100),
    sit_001 integer NOT NULL DEFAULT 0,
    cli_001 integer,
    usu_001_1 integer,
    dat_001_1 timestamp,
    usu_001_2 integer,
    dat_001_2 timestamp,
    usu_001_3 integer,
    dat_001_3 timestamp,
    id_caixa_abertura integer,
    terminal_abertura varchar(100),
    id_garcom_abertura integer,
    cpf_cliente varchar(20),
    nome_cliente varchar(100),
    nro_pessoas integer DEFAULT 1,
    nro_couvert_m integer DEFAULT 0,
    nro_couvert_f integer DEFAULT 0,
    valor_couvert_m numeric(15,2) DEFAULT 0,
    valor_couvert_f numeric(15,2) DEFAULT 0,
    b_taxa_entrega boolean NOT NULL DEFAULT false,
    id_vendedor integer,
    id_entregador integer,
    data_saida timestamp,
    data_entrega timestamp,
    numero_cupom integer,
    tipofiscal varchar(10),
    pdv_codigo integer,
    crt_codigo integer,
    CONSTRAINT pk_venda PRIMARY KEY (ven_001, emp_001)
);

CREATE TABLE vendaitem (
    emp_001 integer NOT NULL,
    ven_001 integer NOT NULL,
    ite_001 integer NOT NULL,
    mat_001 integer,
    ite_002 numeric(15,3) NOT NULL DEFAULT 1,
    ite_003 numeric(15,4) DEFAULT 0,
    ite_004 numeric(15,4) DEFAULT 0,
    ite_005 numeric(15,2) DEFAULT 0,
    ite_006 varchar(500),
    ite_008 varchar(1) DEFAULT 'N',
    ite_011 varchar(1) DEFAULT 'N',
    ite_012 varchar(1) DEFAULT 'N',
    ite_013 integer DEFAULT 0,
    sit_001 integer NOT NULL DEFAULT 4,
    gar_001 integer,
    tamanho varchar(2),
    b_venda_tamanho boolean NOT NULL DEFAULT false,
    item_fracionado integer DEFAULT 0,
    quantidade_impressao numeric(15,3) DEFAULT 0,
    b_70pc_valor_unit boolean NOT NULL DEFAULT false,
    b_gratis boolean NOT NULL DEFAULT false,
    desconto numeric(15,2) DEFAULT 0,
    acrescimo numeric(15,2) DEFAULT 0,
    data_hora_lancamento timestamp DEFAULT localtimestamp,
    id_usuario_cancelamento integer,
    orm_codigo integer,
    cst_consumidor integer,
    cso_codigo integer,
    icms_perc numeric(15,2),
    icms_valor numeric(15,2),
    pis_codigo_saida integer,
    pis_perc numeric(15,2),
    pis_valor numeric(15,2),
    cof_codigo_saida integer,
    cofins_perc numeric(15,2),
    cofins_valor numeric(15,2),
    mod_codigo integer,
    cfop_consumidor varchar(4),
    redbasecalcicms numeric(15,2),
    redbasecalcst numeric(15,2),
    CONSTRAINT pk_vendaitem PRIMARY KEY (emp_001, ven_001, ite_001)
);

CREATE TABLE vendaitemopcional (
    id_venda integer NOT NULL,
    id_empresa integer NOT NULL,
    id_vendaitem integer NOT NULL,
    id_opcional integer NOT NULL
);
CREATE INDEX ix_vendaitemopcional_item ON vendaitemopcional (id_venda, id_empresa, id_vendaitem);

CREATE TABLE venda_pag_antecipado (
    id_venda_pag_antecipado serial NOT NULL,
    id_venda integer NOT NULL,
    id_empresa integer NOT NULL,
    id_formapgto integer,
    valor numeric(15,2) NOT NULL DEFAULT 0,
    observacao varchar(1000),
    id_caixa integer,
    id_caixaitem integer,
    id_usuario integer,
    data_hora timestamp DEFAULT localtimestamp,
    id_situacao integer NOT NULL DEFAULT 4,
    CONSTRAINT pk_venda_pag_antecipado PRIMARY KEY (id_venda_pag_antecipado)
);

CREATE TABLE trocogarcom (
    id_trocogarcom serial NOT NULL,
    id_caixa integer,
    id_empresa integer NOT NULL,
    id_usuario integer,
    id_venda integer,
    valor numeric(15,2) NOT NULL DEFAULT 0,
    data_hora timestamp DEFAULT localtimestamp,
    CONSTRAINT pk_trocogarcom PRIMARY KEY (id_trocogarcom)
);

CREATE TABLE devolucaoitem (
    id_devolucao serial NOT NULL,
    id_empresa integer NOT NULL,
    id_venda integer NOT NULL,
    id_vendaitem integer NOT NULL,
    numero_cupom integer,
    quantidade numeric(15,3) NOT NULL DEFAULT 0,
    valor numeric(15,2) NOT NULL DEFAULT 0,
    id_usuario integer,
    data timestamp DEFAULT localtimestamp,
    CONSTRAINT pk_devolucaoitem PRIMARY KEY (id_devolucao)
);

CREATE TABLE encerravenda (
    enc_001 integer NOT NULL,
    emp_001 integer NOT NULL,
    ven_001 integer NOT NULL,
    cli_001 integer DEFAULT 0,
    enc_002 timestamp,
    enc_003 numeric(15,2) DEFAULT 0,
    for_001 integer,
    sit_001 integer NOT NULL DEFAULT 1,
    enc_006 numeric(15,2) DEFAULT 0,
    enc_007 numeric(15,2) DEFAULT 0,
    ven_cpfconsum varchar(20),
    ven_satstatus integer,
    CONSTRAINT pk_encerravenda PRIMARY KEY (enc_001, emp_001)
);

CREATE TABLE encerravendaitem (
    enc_001 integer NOT NULL,
    emp_001 integer NOT NULL,
    ite_001 integer NOT NULL,
    ite_002 timestamp,
    ite_003 numeric(15,2) DEFAULT 0,
    ite_004 integer,
    ite_005 numeric(15,2) DEFAULT 0,
    id_formapgto integer,
    troco_dinheiro numeric(15,2) DEFAULT 0,
    sfi_codigo integer,
    CONSTRAINT pk_encerravendaitem PRIMARY KEY (enc_001, emp_001, ite_001)
);

-- Receivables, payables, account movements --------------------------------------------------------
CREATE TABLE creceber (
    id_creceber serial NOT NULL,
    id_empresa integer NOT NULL,
    data timestamp DEFAULT localtimestamp,
    id_cliente integer,
    id_conta integer,
    id_usuario integer,
    id_venda integer,
    nota integer,
    descricao varchar(150),
    valor_nota numeric(15,2) DEFAULT 0,
    valor numeric(15,2) NOT NULL DEFAULT 0,
    valor_pago numeric(15,2) DEFAULT 0,
    valor_desconto numeric(15,2) DEFAULT 0,
    valor_acrescimo numeric(15,2) DEFAULT 0,
    valor_juros numeric(15,2) DEFAULT 0,
    valor_total numeric(15,2) DEFAULT 0,
    data_vencimento date,
    data_pagamento timestamp,
    id_usuario_pagamento integer,
    id_situacao integer NOT NULL DEFAULT 4,
    documento varchar(20),
    especie integer DEFAULT 0,
    data_cancelamento timestamp,
    id_usuario_cancelamento integer,
    CONSTRAINT pk_creceber PRIMARY KEY (id_creceber, id_empresa)
);

CREATE TABLE creceber_parcela (
    id_creceber integer NOT NULL,
    id_empresa integer NOT NULL,
    parcela integer NOT NULL,
    valor numeric(15,2) NOT NULL DEFAULT 0,
    data timestamp DEFAULT localtimestamp,
    id_situacao integer NOT NULL DEFAULT 4,
    id_usuario integer,
    CONSTRAINT pk_creceber_parcela PRIMARY KEY (id_creceber, id_empresa, parcela)
);

CREATE TABLE cpagar (
    id_cpagar serial NOT NULL,
    id_empresa integer NOT NULL,
    id_fornecedor integer,
    data timestamp DEFAULT localtimestamp,
    id_conta integer,
    nota integer,
    valor_nota numeric(15,2) DEFAULT 0,
    descricao varchar(150),
    valor numeric(15,2) NOT NULL DEFAULT 0,
    data_vencimento date,
    documento varchar(20),
    especie integer DEFAULT 0,
    parcela_nota integer,
    id_usuario integer,
    valor_pago numeric(15,2) DEFAULT 0,
    valor_desconto numeric(15,2) DEFAULT 0,
    valor_acrescimo numeric(15,2) DEFAULT 0,
    data_pagamento timestamp,
    id_usuario_pagamento integer,
    id_caixa integer,
    itemcaixaitem integer,
    id_movimentocc integer,
    data_cancelamento timestamp,
    id_usuario_cancelamento integer,
    id_situacao integer NOT NULL DEFAULT 4,
    CONSTRAINT pk_cpagar PRIMARY KEY (id_cpagar, id_empresa)
);

CREATE TABLE movimentocontacliente (
    id_movimento serial NOT NULL,
    id_empresa integer NOT NULL,
    id_cliente integer NOT NULL,
    id_usuario integer,
    valor numeric(15,2) NOT NULL DEFAULT 0,
    tipo_movimento varchar(1) NOT NULL,
    observacao varchar(500),
    data timestamp DEFAULT localtimestamp,
    id_venda integer,
    lancamento_manual boolean NOT NULL DEFAULT false,
    CONSTRAINT pk_movimentocontacliente PRIMARY KEY (id_movimento)
);

CREATE TABLE movimentocontacorrente (
    id_movimento serial NOT NULL,
    id_empresa integer NOT NULL,
    id_contacorrente integer NOT NULL,
    id_cpagar integer,
    id_creceber integer,
    id_caixa integer,
    valor numeric(15,2) NOT NULL DEFAULT 0,
    tipo_movimento varchar(1) NOT NULL,
    id_usuario integer,
    observacao varchar(500),
    data timestamp DEFAULT localtimestamp,
    CONSTRAINT pk_movimentocontacorrente PRIMARY KEY (id_movimento)
);

-- Quotes (first layout; dropped by version 2.34 and made again by 2.47).
CREATE TABLE orcamento (
    id_orcamento serial NOT NULL,
    id_empresa integer NOT NULL,
    id_cliente integer NOT NULL,
    data timestamp NOT NULL DEFAULT now(),
    id_usuario integer NOT NULL,
    valor_total numeric(15,2) NOT NULL DEFAULT 0.0,
    valor_desconto numeric(15,2) NOT NULL DEFAULT 0.0,
    valor_acrescimo numeric(15,2) NOT NULL DEFAULT 0.0,
    observacao text,
    id_situacao integer NOT NULL DEFAULT 0,
    nome_retirada varchar(100),
    CONSTRAINT pk_orcamento PRIMARY KEY (id_orcamento),
    CONSTRAINT fk_orcamento_usuario FOREIGN KEY (id_usuario) REFERENCES usuarios (usu_001),
    CONSTRAINT fk_orcamento_empresa FOREIGN KEY (id_empresa) REFERENCES empresas (emp_001)
);

CREATE TABLE orcamento_item (
    id_orcamento integer NOT NULL,
    item integer NOT NULL,
    id_empresa integer NOT NULL,
    id_material integer NOT NULL,
    quantidade numeric(15,3) NOT NULL DEFAULT 1.0,
    valor_unitario numeric(15,3) NOT NULL DEFAULT 0.0,
    valor_total numeric(15,3) NOT NULL DEFAULT 0.0,
    valor_desconto numeric(15,2) NOT NULL DEFAULT 0.0,
    valor_acrescimo numeric(15,2) NOT NULL DEFAULT 0.0,
    CONSTRAINT pk_orcamento_item PRIMARY KEY (id_orcamento, item)
);

-- Tax reference tables -----------------------------------------------------------------------------
CREATE TABLE ncm (
    ncm_codigo varchar(10) NOT NULL,
    ncm_descricao varchar(500),
    CONSTRAINT pk_ncm PRIMARY KEY (ncm_codigo)
);

CREATE TABLE cest (
    cest_codigo varchar(7) NOT NULL,
    ncm_codigo varchar(10) NOT NULL,
    cest_descricao varchar(500)
);
CREATE INDEX ix_cest_ncm ON cest (ncm_codigo);

CREATE TABLE ibpt (
    ncm varchar(10),
    descricao varchar(200),
    ex varchar(5),
    tabela integer,
    aliqfednacional numeric(15,4) DEFAULT 0,
    aliqfedimportado numeric(15,4) DEFAULT 0,
    aliqestadual numeric(15,4) DEFAULT 0,
    aliqmunicipal numeric(15,4) DEFAULT 0
);
CREATE INDEX ix_ibpt_ncm ON ibpt (ncm);

CREATE TABLE cfop (
    cfop_codigo varchar(4) NOT NULL,
    cfop_descricao varchar(500),
    cfop_descritivonf varchar(500),
    CONSTRAINT pk_cfop PRIMARY KEY (cfop_codigo)
);

CREATE TABLE cst_icms (
    icm_codigo integer NOT NULL,
    icm_descricao varchar(200),
    CONSTRAINT pk_cst_icms PRIMARY KEY (icm_codigo)
);

CREATE TABLE csosn_icms (
    cso_codigo integer NOT NULL,
    cso_descricao varchar(200),
    CONSTRAINT pk_csosn_icms PRIMARY KEY (cso_codigo)
);

CREATE TABLE cst_pis (
    pis_codigo integer NOT NULL,
    pis_descricao varchar(200),
    CONSTRAINT pk_cst_pis PRIMARY KEY (pis_codigo)
);

CREATE TABLE cst_cofins (
    cof_codigo integer NOT NULL,
    cof_descricao varchar(200),
    CONSTRAINT pk_cst_cofins PRIMARY KEY (cof_codigo)
);

CREATE TABLE origem_mercadoria (
    orm_codigo integer NOT NULL,
    orm_descricao varchar(200),
    CONSTRAINT pk_origem_mercadoria PRIMARY KEY (orm_codigo)
);

CREATE TABLE regime_tributario (
    crt_codigo integer NOT NULL,
    crt_descricao varchar(100),
    CONSTRAINT pk_regime_tributario PRIMARY KEY (crt_codigo)
);

-- Outgoing invoices --------------------------------------------------------------------------------
CREATE TABLE nota_saida (
    id_nota_saida serial NOT NULL,
    id_empresa integer NOT NULL,
    id_usuario integer,
    id_cliente integer NOT NULL,
    numero integer NOT NULL DEFAULT 0,
    serie integer NOT NULL DEFAULT 1,
    modelo_especie integer NOT NULL DEFAULT 6,
    data_emissao date,
    data_saida date,
    cfop varchar(4) NOT NULL,
    finalidade integer NOT NULL DEFAULT 0,
    chave_nf_devolvida varchar(100),
    id_situacao integer NOT NULL DEFAULT 0,
    chave_autorizacao varchar(100),
    chave_cancelamento varchar(100),
    valor_produtos numeric(15,2) DEFAULT 0,
    valor_desconto numeric(15,2) DEFAULT 0,
    valor_despesas numeric(15,2) DEFAULT 0,
    valor_frete numeric(15,2) DEFAULT 0,
    valor_seguro numeric(15,2) DEFAULT 0,
    valor_total numeric(15,2) DEFAULT 0,
    valor_base_icms numeric(15,2) DEFAULT 0,
    valor_icms numeric(15,2) DEFAULT 0,
    valor_base_icms_sub numeric(15,2) DEFAULT 0,
    valor_icms_sub numeric(15,2) DEFAULT 0,
    valor_ipi numeric(15,2) DEFAULT 0,
    valor_pis numeric(15,2) DEFAULT 0,
    valor_cofins numeric(15,2) DEFAULT 0,
    valor_icms_retido numeric(15,2) DEFAULT 0,
    info_complementar text,
    numero_fatura varchar(50),
    tipo_pagamento integer NOT NULL DEFAULT 0,
    CONSTRAINT pk_nota_saida PRIMARY KEY (id_nota_saida)
);

CREATE TABLE nota_saida_item (
    id_nota_saida integer NOT NULL,
    id_empresa integer NOT NULL,
    item integer NOT NULL,
    id_material integer NOT NULL,
    cst integer NOT NULL DEFAULT 0,
    csosn integer NOT NULL DEFAULT 0,
    cfop varchar(4),
    quantidade numeric(15,3) NOT NULL DEFAULT 1,
    valor_unitario numeric(15,4) NOT NULL DEFAULT 0,
    valor_desconto numeric(15,2) NOT NULL DEFAULT 0,
    valor_despesas numeric(15,2) NOT NULL DEFAULT 0,
    valor_total numeric(15,2) NOT NULL DEFAULT 0,
    valor_frete numeric(15,2) NOT NULL DEFAULT 0,
    valor_seguro numeric(15,2) NOT NULL DEFAULT 0,
    peso_unitario_bruto numeric(15,3) NOT NULL DEFAULT 0,
    peso_unitario_liquido numeric(15,3) NOT NULL DEFAULT 0,
    icms_aliq numeric(15,2) NOT NULL DEFAULT 0,
    icms_aliq_reducao numeric(15,2) NOT NULL DEFAULT 0,
    valor_base_icms numeric(15,2) NOT NULL DEFAULT 0,
    valor_icms numeric(15,2) NOT NULL DEFAULT 0,
    mvast numeric(15,2) NOT NULL DEFAULT 0,
    icms_aliq_sub numeric(15,2) NOT NULL DEFAULT 0,
    valor_base_icms_sub numeric(15,2) NOT NULL DEFAULT 0,
    valor_icms_sub numeric(15,2) NOT NULL DEFAULT 0,
    valor_icms_isento numeric(15,2) NOT NULL DEFAULT 0,
    valor_icms_nao_trib numeric(15,2) NOT NULL DEFAULT 0,
    b_icms_retido boolean NOT NULL DEFAULT false,
    tipo_ipi integer NOT NULL DEFAULT 0,
    ipi_aliq numeric(15,2) NOT NULL DEFAULT 0,
    valor_base_ipi numeric(15,2) NOT NULL DEFAULT 0,
    valor_ipi numeric(15,2) NOT NULL DEFAULT 0,
    cst_pis integer NOT NULL DEFAULT 0,
    cst_cofins integer NOT NULL DEFAULT 0,
    pis_aliq numeric(15,2) NOT NULL DEFAULT 0,
    cofins_aliq numeric(15,2) NOT NULL DEFAULT 0,
    valor_base_pis_cofins numeric(15,2) NOT NULL DEFAULT 0,
    valor_pis numeric(15,2) NOT NULL DEFAULT 0,
    valor_cofins numeric(15,2) NOT NULL DEFAULT 0,
    id_situacao integer NOT NULL DEFAULT 4,
    ncm varchar(10),
    cest varchar(7),
    unidade varchar(3),
    serial varchar(100),
    numeracao varchar(100),
    complemento_descricao varchar(200),
    CONSTRAINT pk_nota_saida_item PRIMARY KEY (id_nota_saida, id_empresa, item)
);

CREATE TABLE nota_saida_doc_referenciado (
    id_nota_saida integer NOT NULL,
    id_empresa integer NOT NULL,
    item integer NOT NULL,
    tipo_doc varchar(3) NOT NULL,
    chave_nfe varchar(100),
    numero_ecf integer,
    numero_cupom_ecf integer,
    id_situacao integer NOT NULL DEFAULT 4,
    CONSTRAINT pk_nota_saida_doc_referenciado PRIMARY KEY (id_nota_saida, id_empresa, item)
);

CREATE TABLE nota_saida_duplicata (
    id_nota_saida integer NOT NULL,
    id_empresa integer NOT NULL,
    item integer NOT NULL,
    numero_duplicata varchar(50) NOT NULL,
    data_vencimento date NOT NULL,
    valor numeric(15,2) NOT NULL DEFAULT 0,
    id_situacao integer NOT NULL DEFAULT 4,
    CONSTRAINT pk_nota_saida_duplicata PRIMARY KEY (id_nota_saida, id_empresa, item)
);

CREATE TABLE nota_saida_pagamentos (
    id_nota_saida integer NOT NULL,
    id_empresa integer NOT NULL,
    item integer NOT NULL,
    tipo_pagamento varchar(2) NOT NULL DEFAULT '01',
    valor numeric(15,2) NOT NULL DEFAULT 0,
    id_situacao integer NOT NULL DEFAULT 4,
    CONSTRAINT pk_nota_saida_pagamentos PRIMARY KEY (id_nota_saida, id_empresa, item)
);

-- Database functions -------------------------------------------------------------------------------
-- Text of a status code.
CREATE OR REPLACE FUNCTION fn_situacoes(p_codigo integer) RETURNS varchar AS $$
    SELECT CAST(CASE p_codigo
        WHEN 0 THEN 'EM DIGITAÇÃO'
        WHEN 1 THEN 'FECHADA'
        WHEN 2 THEN 'CANCELADA'
        WHEN 3 THEN 'INATIVO'
        WHEN 4 THEN 'ATIVO'
        WHEN 5 THEN 'BLOQUEADO'
        WHEN 6 THEN 'EM ENTREGA'
        WHEN 7 THEN 'PAGO'
        WHEN 8 THEN 'ABERTA'
        WHEN 11 THEN 'AUTORIZADA'
        WHEN 15 THEN 'FECHADA'
        WHEN 19 THEN 'RESERVADA'
        WHEN 21 THEN 'CONTA IMPRESSA'
        ELSE 'OUTROS'
    END AS varchar(100));
$$ LANGUAGE sql IMMUTABLE;

-- Item total of a sale: the active items (status other than 0, 1, 2 and 3).
CREATE OR REPLACE FUNCTION fn_total_itens_venda(p_id_venda integer, p_id_empresa integer) RETURNS numeric AS $$
    SELECT coalesce(sum(coalesce(ite_005, 0)), 0)
      FROM vendaitem
     WHERE ven_001 = p_id_venda
       AND emp_001 = p_id_empresa
       AND sit_001 NOT IN (0, 1, 2, 3);
$$ LANGUAGE sql STABLE;

-- Balance of a cash session: money in less money out over its entries (the opening entry included).
CREATE OR REPLACE FUNCTION fn_saldo_caixa(p_id_caixa integer, p_id_empresa integer) RETURNS numeric AS $$
    SELECT coalesce(sum(CASE WHEN upper(tipo_movimento) = 'E' THEN valor ELSE -valor END), 0)
      FROM caixaitem
     WHERE id_caixa = p_id_caixa
       AND id_empresa = p_id_empresa;
$$ LANGUAGE sql STABLE;

-- Weekday name of a moment.
CREATE OR REPLACE FUNCTION fn_nome_dia_semana(p_data timestamp) RETURNS varchar AS $$
    SELECT CAST(CASE extract(isodow FROM p_data)
        WHEN 1 THEN 'SEGUNDA-FEIRA'
        WHEN 2 THEN 'TERÇA-FEIRA'
        WHEN 3 THEN 'QUARTA-FEIRA'
        WHEN 4 THEN 'QUINTA-FEIRA'
        WHEN 5 THEN 'SEXTA-FEIRA'
        WHEN 6 THEN 'SÁBADO'
        WHEN 7 THEN 'DOMINGO'
    END AS varchar(20));
$$ LANGUAGE sql IMMUTABLE;

-- Rows of a new database ---------------------------------------------------------------------------
INSERT INTO empresas (emp_001, emp_002, emp_003, emp_012, sit_001, numero_nfe, serie_nfe, numero_nfce, serie_nfce)
VALUES (1, 'EMPRESA', 'EMPRESA', 1, 4, 0, 1, 0, 1);

INSERT INTO regime_tributario (crt_codigo, crt_descricao) VALUES
    (1, 'SIMPLES NACIONAL'),
    (2, 'SIMPLES NACIONAL - EXCESSO DE SUBLIMITE DE RECEITA BRUTA'),
    (3, 'REGIME NORMAL'),
    (4, 'SIMPLES NACIONAL - MICROEMPREENDEDOR INDIVIDUAL');

INSERT INTO origem_mercadoria (orm_codigo, orm_descricao) VALUES
    (0, 'NACIONAL'),
    (1, 'ESTRANGEIRA - IMPORTAÇÃO DIRETA'),
    (2, 'ESTRANGEIRA - ADQUIRIDA NO MERCADO INTERNO'),
    (3, 'NACIONAL COM CONTEÚDO DE IMPORTAÇÃO SUPERIOR A 40%'),
    (4, 'NACIONAL PRODUZIDA CONFORME PROCESSOS PRODUTIVOS BÁSICOS'),
    (5, 'NACIONAL COM CONTEÚDO DE IMPORTAÇÃO INFERIOR OU IGUAL A 40%'),
    (6, 'ESTRANGEIRA - IMPORTAÇÃO DIRETA, SEM SIMILAR NACIONAL'),
    (7, 'ESTRANGEIRA - ADQUIRIDA NO MERCADO INTERNO, SEM SIMILAR NACIONAL'),
    (8, 'NACIONAL COM CONTEÚDO DE IMPORTAÇÃO SUPERIOR A 70%');

INSERT INTO cst_icms (icm_codigo, icm_descricao) VALUES
    (0, 'TRIBUTADA INTEGRALMENTE'),
    (10, 'TRIBUTADA E COM COBRANÇA DO ICMS POR SUBSTITUIÇÃO TRIBUTÁRIA'),
    (20, 'COM REDUÇÃO DE BASE DE CÁLCULO'),
    (30, 'ISENTA OU NÃO TRIBUTADA E COM COBRANÇA DO ICMS POR SUBSTITUIÇÃO TRIBUTÁRIA'),
    (40, 'ISENTA'),
    (41, 'NÃO TRIBUTADA'),
    (50, 'SUSPENSÃO'),
    (51, 'DIFERIMENTO'),
    (60, 'ICMS COBRADO ANTERIORMENTE POR SUBSTITUIÇÃO TRIBUTÁRIA'),
    (70, 'COM REDUÇÃO DE BASE DE CÁLCULO E COBRANÇA DO ICMS POR SUBSTITUIÇÃO TRIBUTÁRIA'),
    (90, 'OUTRAS');

INSERT INTO csosn_icms (cso_codigo, cso_descricao) VALUES
    (101, 'TRIBUTADA PELO SIMPLES NACIONAL COM PERMISSÃO DE CRÉDITO'),
    (102, 'TRIBUTADA PELO SIMPLES NACIONAL SEM PERMISSÃO DE CRÉDITO'),
    (103, 'ISENÇÃO DO ICMS NO SIMPLES NACIONAL PARA FAIXA DE RECEITA BRUTA'),
    (201, 'TRIBUTADA PELO SIMPLES NACIONAL COM PERMISSÃO DE CRÉDITO E COM COBRANÇA DO ICMS POR SUBSTITUIÇÃO TRIBUTÁRIA'),
    (202, 'TRIBUTADA PELO SIMPLES NACIONAL SEM PERMISSÃO DE CRÉDITO E COM COBRANÇA DO ICMS POR SUBSTITUIÇÃO TRIBUTÁRIA'),
    (203, 'ISENÇÃO DO ICMS NO SIMPLES NACIONAL PARA FAIXA DE RECEITA BRUTA E COM COBRANÇA DO ICMS POR SUBSTITUIÇÃO TRIBUTÁRIA'),
    (300, 'IMUNE'),
    (400, 'NÃO TRIBUTADA PELO SIMPLES NACIONAL'),
    (500, 'ICMS COBRADO ANTERIORMENTE POR SUBSTITUIÇÃO TRIBUTÁRIA (SUBSTITUÍDO) OU POR ANTECIPAÇÃO'),
    (900, 'OUTROS');

INSERT INTO cst_pis (pis_codigo, pis_descricao) VALUES
    (1, 'OPERAÇÃO TRIBUTÁVEL COM ALÍQUOTA BÁSICA'),
    (2, 'OPERAÇÃO TRIBUTÁVEL COM ALÍQUOTA DIFERENCIADA'),
    (3, 'OPERAÇÃO TRIBUTÁVEL COM ALÍQUOTA POR UNIDADE DE MEDIDA DE PRODUTO'),
    (4, 'OPERAÇÃO TRIBUTÁVEL MONOFÁSICA - REVENDA A ALÍQUOTA ZERO'),
    (5, 'OPERAÇÃO TRIBUTÁVEL POR SUBSTITUIÇÃO TRIBUTÁRIA'),
    (6, 'OPERAÇÃO TRIBUTÁVEL A ALÍQUOTA ZERO'),
    (7, 'OPERAÇÃO ISENTA DA CONTRIBUIÇÃO'),
    (8, 'OPERAÇÃO SEM INCIDÊNCIA DA CONTRIBUIÇÃO'),
    (9, 'OPERAÇÃO COM SUSPENSÃO DA CONTRIBUIÇÃO'),
    (49, 'OUTRAS OPERAÇÕES DE SAÍDA'),
    (50, 'OPERAÇÃO COM DIREITO A CRÉDITO - VINCULADA EXCLUSIVAMENTE A RECEITA TRIBUTADA NO MERCADO INTERNO'),
    (51, 'OPERAÇÃO COM DIREITO A CRÉDITO - VINCULADA EXCLUSIVAMENTE A RECEITA NÃO TRIBUTADA NO MERCADO INTERNO'),
    (52, 'OPERAÇÃO COM DIREITO A CRÉDITO - VINCULADA EXCLUSIVAMENTE A RECEITA DE EXPORTAÇÃO'),
    (53, 'OPERAÇÃO COM DIREITO A CRÉDITO - VINCULADA A RECEITAS TRIBUTADAS E NÃO TRIBUTADAS NO MERCADO INTERNO'),
    (54, 'OPERAÇÃO COM DIREITO A CRÉDITO - VINCULADA A RECEITAS TRIBUTADAS NO MERCADO INTERNO E DE EXPORTAÇÃO'),
    (55, 'OPERAÇÃO COM DIREITO A CRÉDITO - VINCULADA A RECEITAS NÃO TRIBUTADAS NO MERCADO INTERNO E DE EXPORTAÇÃO'),
    (56, 'OPERAÇÃO COM DIREITO A CRÉDITO - VINCULADA A RECEITAS TRIBUTADAS E NÃO TRIBUTADAS NO MERCADO INTERNO E DE EXPORTAÇÃO'),
    (60, 'CRÉDITO PRESUMIDO - OPERAÇÃO DE AQUISIÇÃO VINCULADA EXCLUSIVAMENTE A RECEITA TRIBUTADA NO MERCADO INTERNO'),
    (61, 'CRÉDITO PRESUMIDO - OPERAÇÃO DE AQUISIÇÃO VINCULADA EXCLUSIVAMENTE A RECEITA NÃO TRIBUTADA NO MERCADO INTERNO'),
    (62, 'CRÉDITO PRESUMIDO - OPERAÇÃO DE AQUISIÇÃO VINCULADA EXCLUSIVAMENTE A RECEITA DE EXPORTAÇÃO'),
    (63, 'CRÉDITO PRESUMIDO - OPERAÇÃO DE AQUISIÇÃO VINCULADA A RECEITAS TRIBUTADAS E NÃO TRIBUTADAS NO MERCADO INTERNO'),
    (64, 'CRÉDITO PRESUMIDO - OPERAÇÃO DE AQUISIÇÃO VINCULADA A RECEITAS TRIBUTADAS NO MERCADO INTERNO E DE EXPORTAÇÃO'),
    (65, 'CRÉDITO PRESUMIDO - OPERAÇÃO DE AQUISIÇÃO VINCULADA A RECEITAS NÃO TRIBUTADAS NO MERCADO INTERNO E DE EXPORTAÇÃO'),
    (66, 'CRÉDITO PRESUMIDO - OPERAÇÃO DE AQUISIÇÃO VINCULADA A RECEITAS TRIBUTADAS E NÃO TRIBUTADAS NO MERCADO INTERNO E DE EXPORTAÇÃO'),
    (67, 'CRÉDITO PRESUMIDO - OUTRAS OPERAÇÕES'),
    (70, 'OPERAÇÃO DE AQUISIÇÃO SEM DIREITO A CRÉDITO'),
    (71, 'OPERAÇÃO DE AQUISIÇÃO COM ISENÇÃO'),
    (72, 'OPERAÇÃO DE AQUISIÇÃO COM SUSPENSÃO'),
    (73, 'OPERAÇÃO DE AQUISIÇÃO A ALÍQUOTA ZERO'),
    (74, 'OPERAÇÃO DE AQUISIÇÃO SEM INCIDÊNCIA DA CONTRIBUIÇÃO'),
    (75, 'OPERAÇÃO DE AQUISIÇÃO POR SUBSTITUIÇÃO TRIBUTÁRIA'),
    (98, 'OUTRAS OPERAÇÕES DE ENTRADA'),
    (99, 'OUTRAS OPERAÇÕES');

INSERT INTO cst_cofins (cof_codigo, cof_descricao) SELECT pis_codigo, pis_descricao FROM cst_pis;

INSERT INTO paises (pai_001, pai_002, pai_003) VALUES (1058, 'BRASIL', '1058');

-- States keyed by their IBGE code.
INSERT INTO estados (est_001, est_002, est_003, est_004, pai_001) VALUES
    (12, 'ACRE', 'AC', '12', 1058),
    (27, 'ALAGOAS', 'AL', '27', 1058),
    (16, 'AMAPÁ', 'AP', '16', 1058),
    (13, 'AMAZONAS', 'AM', '13', 1058),
    (29, 'BAHIA', 'BA', '29', 1058),
    (23, 'CEARÁ', 'CE', '23', 1058),
    (53, 'DISTRITO FEDERAL', 'DF', '53', 1058),
    (32, 'ESPÍRITO SANTO', 'ES', '32', 1058),
    (52, 'GOIÁS', 'GO', '52', 1058),
    (21, 'MARANHÃO', 'MA', '21', 1058),
    (51, 'MATO GROSSO', 'MT', '51', 1058),
    (50, 'MATO GROSSO DO SUL', 'MS', '50', 1058),
    (31, 'MINAS GERAIS', 'MG', '31', 1058),
    (15, 'PARÁ', 'PA', '15', 1058),
    (25, 'PARAÍBA', 'PB', '25', 1058),
    (41, 'PARANÁ', 'PR', '41', 1058),
    (26, 'PERNAMBUCO', 'PE', '26', 1058),
    (22, 'PIAUÍ', 'PI', '22', 1058),
    (33, 'RIO DE JANEIRO', 'RJ', '33', 1058),
    (24, 'RIO GRANDE DO NORTE', 'RN', '24', 1058),
    (43, 'RIO GRANDE DO SUL', 'RS', '43', 1058),
    (11, 'RONDÔNIA', 'RO', '11', 1058),
    (14, 'RORAIMA', 'RR', '14', 1058),
    (42, 'SANTA CATARINA', 'SC', '42', 1058),
    (35, 'SÃO PAULO', 'SP', '35', 1058),
    (28, 'SERGIPE', 'SE', '28', 1058),
    (17, 'TOCANTINS', 'TO', '17', 1058);

INSERT INTO log_versao (versao, data_lancamento, data_atualizacao) VALUES ('2.20.0.0', '2017-07-01', localtimestamp);
