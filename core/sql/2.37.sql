-- 2.37: reprint right, optional kinds
ALTER TABLE usuarios ADD COLUMN b_permite_reimpressao_mesa_comanda boolean DEFAULT false;
ALTER TABLE opcional ADD COLUMN tipo integer DEFAULT 0;

insert into log_versao (versao, data_lancamento, data_atualizacao) values ('2.37.0.0', '2018-04-19', localtimestamp);
