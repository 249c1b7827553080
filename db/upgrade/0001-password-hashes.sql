-- Brings an existing plant database to stations that keep password hashes instead of
-- passwords. Run it once, before the first such station starts; running it again
-- changes nothing:
--   mariadb PLANT_SCHEMA < db/upgrade/0001-password-hashes.sql
-- The rows keep their plain passwords until each user's first login at an upgraded
-- station, which rewrites that user's row as a hash: from then on the user logs in at
-- upgraded stations only.
SET NAMES utf8mb4;

-- The site's password salt lives here; the first station that needs it makes it.
CREATE TABLE IF NOT EXISTS `vorn_site` (
  `name` VARCHAR(64) NOT NULL,
  `value` VARCHAR(255) COLLATE utf8mb4_bin NOT NULL DEFAULT '',
  PRIMARY KEY (`name`)
) DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- Wide enough for an encoded hash, and compared exactly: a hash differing only in
-- case is another hash.
ALTER TABLE `password`
  MODIFY `password` VARCHAR(255) CHARACTER SET utf8mb4 COLLATE utf8mb4_bin NOT NULL DEFAULT '';

-- A login finds its user by one lookup on this index.
CREATE INDEX IF NOT EXISTS `password_by_password` ON `password` (`password`);
