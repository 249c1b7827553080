-- Lets a plant upgrade its stations one by one without losing a login. The site's
-- password mode (`password_mode` in `vorn_site`) says how passwords are kept:
--   plain   the password itself in `password`, as the plant's stations keep it;
--   both    the password in `password`, which decides, and beside it its hash in
--           `password_hash`, which stations of this version rewrite at every login
--           and save: a password changed at an older station takes effect everywhere;
--   hashed  the hash alone.
-- This script sets `both` (a database that has a mode keeps it), adds `password_hash`,
-- gives `password` back its comparison without case where 0001 made it exact, and
-- moves into `password_hash` the hashes an earlier version of the station wrote in
-- place of passwords. Once every station of the site runs this version, switch to
-- `hashed` with `vorn-db password-mode hashed` (see the README). Run it once, as an
-- account that may alter tables; running it again changes nothing:
--   mariadb PLANT_SCHEMA < db/upgrade/0006-password-mode.sql
SET NAMES utf8mb4;

CREATE TABLE IF NOT EXISTS `vorn_site` (
  `name` VARCHAR(64) NOT NULL,
  `value` VARCHAR(255) COLLATE utf8mb4_bin NOT NULL DEFAULT '',
  PRIMARY KEY (`name`)
) DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

ALTER TABLE `password`
  ADD COLUMN IF NOT EXISTS `password_hash` VARCHAR(255) CHARACTER SET utf8mb4 COLLATE utf8mb4_bin
    NOT NULL DEFAULT '';
CREATE INDEX IF NOT EXISTS `password_by_hash` ON `password` (`password_hash`);

DELIMITER //
BEGIN NOT ATOMIC
  -- 0001 made the column compare exactly; the plant's stations find a password
  -- without case.
  IF EXISTS (SELECT 1 FROM information_schema.COLUMNS
             WHERE TABLE_SCHEMA = DATABASE() AND TABLE_NAME = 'password' AND COLUMN_NAME = 'password'
               AND COLLATION_NAME LIKE '%\_bin') THEN
    ALTER TABLE `password`
      MODIFY `password` VARCHAR(255) CHARACTER SET utf8mb4 COLLATE utf8mb4_general_ci NOT NULL DEFAULT '';
  END IF;
END //
DELIMITER ;

UPDATE `password` SET `password_hash` = `password`, `password` = ''
  WHERE `password` LIKE '$argon2id$%';

INSERT IGNORE INTO `vorn_site` (`name`, `value`) VALUES ('password_mode', 'both');
