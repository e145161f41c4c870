// Writes the declaration files into the chosen folder, one after the other in month order. A file
// of the same name is replaced; a failure stops at that file and leaves the earlier ones written.
import { writeTextFile } from "../../host/fs";
import { join } from "../../host/path";
import type { GeneratedDeclaration } from "./withholdingComputation";

export async function writeDeclarationFiles(folder: string, declarations: readonly GeneratedDeclaration[]): Promise<void> {
  for (const declaration of declarations) {
    const path = await join(folder, declaration.fileName);
    await writeTextFile(path, declaration.xml);
  }
}
