-- 2.51: NFC-e voiding, tip, rating
ALTER TABLE venda ADD COLUMN nfce_inutilizada_enviada boolean NOT NULL DEFAULT false;
ALTER TABLE venda ADD COLUMN justificativa_inutilizacao varchar(200);
ALTER TABLE venda ADD COLUMN gorjeta numeric(10,2) DEFAULT 0;
ALTER TABLE venda ADD COLUMN rating integer DEFAULT 0;

insert into log_versao (versao, data_lancamento, data_atualizacao) values ('2.51.0.0', '2019-10-02', localtimestamp);
