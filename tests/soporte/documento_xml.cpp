/*
 * Parses XML text with libxml2 and copies it into a tree of Nodo that owns its strings, so nothing
 * points into the library's memory after the call. The copy recurses once per level of nesting.
 */
#include "soporte/documento_xml.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <new>

namespace pruebas {
namespace {

std::string cadena(const xmlChar* s) {
  return s == nullptr ? std::string() : std::string(reinterpret_cast<const char*>(s));
}

std::string valorDe(const xmlAttr& a) {
  // The result is a fresh allocation, null for an empty attribute, which cadena turns into an
  // empty string.
  xmlChar* v = xmlNodeListGetString(a.doc, a.children, 1);
  std::string r = cadena(v);
  xmlFree(v);
  return r;
}

std::unique_ptr<Nodo> arbol(const xmlNode& x, const Nodo* padre) {
  auto n = std::make_unique<Nodo>();
  n->padre = padre;
  n->nombre = cadena(x.name);
  if (x.ns != nullptr) n->espacio = cadena(x.ns->href);
  for (const xmlAttr* a = x.properties; a != nullptr; a = a->next) {
    // The key lacks the prefix: if a:x and b:x share an element, emplace keeps the first.
    n->atributos.emplace(cadena(a->name), valorDe(*a));
  }
  for (const xmlNode* h = x.children; h != nullptr; h = h->next) {
    if (h->type == XML_ELEMENT_NODE) n->hijos.push_back(arbol(*h, n.get()));
    // Text on both sides of a child is joined: "x", child, "y" gives "xy".
    if (h->type == XML_TEXT_NODE || h->type == XML_CDATA_SECTION_NODE)
      n->texto += cadena(h->content);
  }
  return n;
}

std::string queFallo(xmlParserCtxt& c) {
  const xmlError* e = xmlCtxtGetLastError(&c);
  if (e == nullptr || e->message == nullptr) return "documento mal formado";
  std::string m = e->message;
  while (!m.empty() && (m.back() == '\n' || m.back() == ' ')) m.pop_back();
  return m + " (línea " + std::to_string(e->line) + ")";
}

}  // namespace

std::unique_ptr<Nodo> leerXml(std::string_view documento) {
  std::unique_ptr<xmlParserCtxt, void (*)(xmlParserCtxtPtr)> c(xmlNewParserCtxt(),
                                                               xmlFreeParserCtxt);
  if (!c) throw std::bad_alloc();
  // Sin red y sin escribir nada: el fallo va en la excepción.
  constexpr int opciones = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;
  std::unique_ptr<xmlDoc, void (*)(xmlDocPtr)> doc(
      xmlCtxtReadMemory(c.get(), documento.data(), static_cast<int>(documento.size()),
                        "documento.xml", nullptr, opciones),
      xmlFreeDoc);
  // queFallo reads the error held in the context, so the context must still be alive here.
  if (!doc || c->wellFormed == 0) throw Malformado(queFallo(*c));
  return arbol(*xmlDocGetRootElement(doc.get()), nullptr);
}

}  // namespace pruebas
