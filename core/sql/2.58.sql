-- 2.58: shared SAT queue
CREATE TABLE sat_monitor (
    id serial NOT NULL,
    comando varchar(200),
    executado varchar(1),
    variavel varchar(8000),
    terminal varchar(50),
    datahora timestamp NOT NULL DEFAULT now(),
    sessao varchar(6),
    resposta varchar(8000),
    fulldata varchar(8000),
    codvenda integer,
    CONSTRAINT pk_sat_monitor PRIMARY KEY (id)
);

insert into log_versao (versao, data_lancamento, data_atualizacao) values ('2.58.0.0', '2020-09-23', localtimestamp);
