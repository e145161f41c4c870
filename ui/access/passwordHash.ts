// Stored form of a password: "pbkdf2-sha256$<iterations>$<salt base64>$<hash base64>", a salted
// PBKDF2-SHA256 digest made through Web Crypto. Anything else is a legacy plain password.
import { base64ToBytes, bytesToBase64 } from "../host/bytes";

const PREFIX = "pbkdf2-sha256";
const ITERATIONS = 310_000;
const SALT_BYTES = 16;
const HASH_BITS = 256;
const STORED_HASH = /^pbkdf2-sha256\$(\d{1,9})\$([A-Za-z0-9+/]+={0,2})\$([A-Za-z0-9+/]+={0,2})$/;

async function derive(password: string, salt: Uint8Array, iterations: number): Promise<Uint8Array> {
  const key = await crypto.subtle.importKey("raw", new TextEncoder().encode(password), "PBKDF2", false, [
    "deriveBits",
  ]);
  const bits = await crypto.subtle.deriveBits(
    { name: "PBKDF2", hash: "SHA-256", salt: salt as BufferSource, iterations },
    key,
    HASH_BITS,
  );
  return new Uint8Array(bits);
}

export function isPasswordHash(stored: string): boolean {
  return STORED_HASH.test(stored.trim());
}

export async function hashPassword(password: string, iterations = ITERATIONS): Promise<string> {
  const salt = crypto.getRandomValues(new Uint8Array(SALT_BYTES));
  const hash = await derive(password, salt, iterations);
  return `${PREFIX}$${iterations}$${bytesToBase64(salt)}$${bytesToBase64(hash)}`;
}

function sameBytes(a: Uint8Array, b: Uint8Array): boolean {
  if (a.length !== b.length) return false;
  let difference = 0;
  for (let i = 0; i < a.length; i++) difference |= a[i] ^ b[i];
  return difference === 0;
}

// True when `typed`, exactly as given, is the password that `stored` holds (hashed or legacy plain,
// the plain one compared trimmed).
export async function passwordMatches(typed: string, stored: string): Promise<boolean> {
  const match = STORED_HASH.exec(stored.trim());
  if (!match) return typed === stored.trim();
  const iterations = Number(match[1]);
  if (iterations < 1) return false;
  const expected = base64ToBytes(match[3]);
  return sameBytes(await derive(typed, base64ToBytes(match[2]), iterations), expected);
}
