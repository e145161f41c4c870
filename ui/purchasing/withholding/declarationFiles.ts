// Saves the declaration files at their destination, one after the other in month order: into the
// folder the user picked (a file of the same name is replaced), or as browser downloads. A failure
// stops at that file and leaves the earlier ones saved.
import type { FileDestination } from "../../host/dialog";
import type { GeneratedDeclaration } from "./withholdingComputation";

export async function writeDeclarationFiles(destination: FileDestination, declarations: readonly GeneratedDeclaration[]): Promise<void> {
  for (const declaration of declarations) {
    await destination.save(declaration.fileName, declaration.xml, "application/xml");
  }
}
