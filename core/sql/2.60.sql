-- 2.60: PIX
ALTER TABLE formapgto ADD COLUMN pix boolean NOT NULL DEFAULT false;
ALTER TABLE formapgto ADD COLUMN pix_client_id varchar(1000);
ALTER TABLE formapgto ADD COLUMN pix_client_secret varchar(1000);
ALTER TABLE formapgto ADD COLUMN pix_certificado varchar(1000);
ALTER TABLE formapgto ADD COLUMN pix_ambiente varchar(50);
ALTER TABLE formapgto ADD COLUMN pix_psp varchar(40);
ALTER TABLE formapgto ADD COLUMN pix_chave varchar(250);
ALTER TABLE formapgto ADD COLUMN pix_tipopessoa varchar(1);
ALTER TABLE formapgto ADD COLUMN indpagamento varchar(2);
ALTER TABLE formapgto ADD COLUMN pix_tipochave varchar(10);

insert into log_versao (versao, data_lancamento, data_atualizacao) values ('2.60.0.0', '2021-09-02', localtimestamp);
