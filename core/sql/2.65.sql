-- 2.65: waiter web application
ALTER TABLE categoria ADD COLUMN exibe_comanda integer DEFAULT 1;

ALTER TABLE vendaitem ADD COLUMN celular_notificado integer DEFAULT 0;
ALTER TABLE vendaitem ADD COLUMN origem_pedido char(1);
ALTER TABLE vendaitem ADD COLUMN mobile_impressao char(1);
ALTER TABLE vendaitem ADD COLUMN ite_009 varchar(10);
ALTER TABLE vendaitem ADD COLUMN hash_pedido varchar(100);

ALTER TABLE vendaitemopcional ADD COLUMN valor numeric(15,2) DEFAULT 0;
ALTER TABLE vendaitemopcional ADD COLUMN quantidade numeric(15,3) DEFAULT 0;
ALTER TABLE vendaitemopcional ADD COLUMN unitario_fracao boolean DEFAULT false;
ALTER TABLE vendaitemopcional ADD COLUMN imprime_completo integer DEFAULT 0;
ALTER TABLE vendaitemopcional ADD COLUMN ordem integer DEFAULT 0;

ALTER TABLE materiais ADD COLUMN rodizio integer DEFAULT 0;
ALTER TABLE materiais ADD COLUMN fracionado boolean DEFAULT false;

CREATE TABLE log_mobile (
    id serial NOT NULL,
    venda integer,
    canal varchar(50),
    id_atendente integer,
    atendente varchar(50),
    json text,
    data_hora timestamp
);

CREATE TABLE observacoes (
    id serial NOT NULL,
    id_categoria integer NOT NULL,
    observacao varchar(100)
);

CREATE TABLE impressao_livre (
    id serial NOT NULL,
    data_hora varchar(20),
    texto varchar(5000),
    garcom varchar(50),
    pbar character(1),
    pcozinha character(1),
    pbalcao character(1),
    pcaixa character(1),
    status character(1),
    pextra character(1),
    impressora integer,
    CONSTRAINT pk_impressao_livre PRIMARY KEY (id)
);

CREATE TABLE impressoras (
    id serial NOT NULL,
    nome varchar(50),
    impressora varchar(200),
    codigo integer,
    bobina integer,
    computador varchar(100),
    CONSTRAINT pk_impressoras PRIMARY KEY (id)
);

CREATE TABLE config_mobile (
    id serial NOT NULL,
    ordenacao_produtos varchar(50) DEFAULT 'DESCRICAO',
    tipo_ordenacao varchar(50) DEFAULT 'ASC',
    tipo_comanda integer DEFAULT 1,
    pagina_inicial varchar(50) DEFAULT 'MESAS',
    permite_reimpressao boolean DEFAULT false,
    exibe_botao_adicionar_rodape boolean DEFAULT false,
    calcular_taxa_mesa boolean DEFAULT false,
    calcular_taxa_comanda boolean DEFAULT false,
    cobrar_maior_valor_fracionado boolean DEFAULT false,
    servidor varchar(100),
    exibe_imagem_cardapio boolean DEFAULT false,
    venda_escolha_sabores boolean DEFAULT false,
    habilita_etapa boolean DEFAULT true,
    monitora_cozinha boolean DEFAULT false,
    CONSTRAINT pk_config_mobile PRIMARY KEY (id)
);

insert into log_versao (versao, data_lancamento, data_atualizacao) values ('2.65.0.0', '2023-07-10', localtimestamp);
