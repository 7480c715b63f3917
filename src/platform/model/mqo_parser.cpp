// Reader of Metasequoia text files. The file is read as a stream of tokens;
// every count in the file is checked against the data that follows it, and
// nothing is reserved beyond what the remaining text could hold, so a damaged
// or hostile file fails with a reason instead of crashing or eating memory.
#include <charconv>
#include <cmath>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/model/model_data.h"

namespace {

// Symbols carry their whole meaning in the kind and have empty text; only Word and String tokens
// carry text. End also stands for a string that never closes, so a reader of End has to ask
// Lexer::Failed to tell the two apart.
enum class TokenKind { End, Word, String, OpenBrace, CloseBrace, OpenParen, CloseParen };

struct Token {
    TokenKind kind = TokenKind::End;
    // A view into the text given to the Lexer, not a copy. It is good only while that text lives,
    // so names that go into the mesh are first turned into std::string.
    std::string_view text;  // word text, or string contents without quotes
};

// Cuts the text into tokens on demand with one token of lookahead. pos_ only moves forward, so
// each character is read once and no token can be pushed back.
class Lexer {
public:
    explicit Lexer(std::string_view text) : text_(text) {}

    // Reads at most one token ahead and keeps it until Next takes it, so repeated calls give the
    // same token. The reference shows next_ itself, which the following read overwrites.
    const Token& Peek() {
        if (!peeked_) {
            next_ = Read();
            peeked_ = true;
        }
        return next_;
    }
    Token Next() {
        Peek();
        peeked_ = false;
        return next_;
    }
    bool Failed() const { return failed_; }
    // Counts from behind the last token read, peeked or not. After a Peek the waiting token is
    // therefore no longer part of the result.
    std::size_t RemainingBytes() const { return text_.size() - pos_; }

private:
    static bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }
    static bool IsSpecial(char c) { return c == '{' || c == '}' || c == '(' || c == ')' || c == '"'; }

    // For example, col(1 0.5) comes out as the word col, an opening parenthesis, the words 1 and
    // 0.5, and a closing parenthesis. At the end of the text each further call gives End again.
    Token Read() {
        while (pos_ < text_.size() && IsSpace(text_[pos_])) ++pos_;
        if (pos_ >= text_.size()) return {};
        const char c = text_[pos_];
        switch (c) {
            case '{': ++pos_; return {TokenKind::OpenBrace, {}};
            case '}': ++pos_; return {TokenKind::CloseBrace, {}};
            case '(': ++pos_; return {TokenKind::OpenParen, {}};
            case ')': ++pos_; return {TokenKind::CloseParen, {}};
            case '"': {
                // The next quote closes the string whatever stands before it: there are no
                // escapes, and spaces, line breaks and braces inside belong to the contents.
                const std::size_t close = text_.find('"', pos_ + 1);
                if (close == std::string_view::npos) {
                    failed_ = true;  // an unterminated string ends the file
                    pos_ = text_.size();
                    return {};
                }
                Token token{TokenKind::String, text_.substr(pos_ + 1, close - pos_ - 1)};
                pos_ = close + 1;
                return token;
            }
            default: break;
        }
        // The character here is neither space nor special, so a word has at least one character
        // and pos_ moves on. Without that, a loop over tokens could stand still.
        const std::size_t start = pos_;
        while (pos_ < text_.size() && !IsSpace(text_[pos_]) && !IsSpecial(text_[pos_])) ++pos_;
        return {TokenKind::Word, text_.substr(start, pos_ - start)};
    }

    std::string_view text_;
    std::size_t pos_ = 0;
    Token next_;
    bool peeked_ = false;
    bool failed_ = false;
};

bool ParseInt(std::string_view word, long long& out) {
    const auto result = std::from_chars(word.data(), word.data() + word.size(), out);
    // Success alone is not enough, since from_chars stops at the first character it cannot use:
    // 12abc would pass as 12. The end pointer must reach the end of the word. A number too large
    // for long long fails through ec.
    return result.ec == std::errc() && result.ptr == word.data() + word.size();
}

bool ParseFloat(std::string_view word, float& out) {
    const auto result = std::from_chars(word.data(), word.data() + word.size(), out);
    // from_chars also accepts words such as inf and nan; isfinite keeps them out of the mesh and
    // out of the version comparison.
    return result.ec == std::errc() && result.ptr == word.data() + word.size() && std::isfinite(out);
}

// One attribute such as col(1 1 1 1) or tex("a.png"): its name and arguments.
struct Attribute {
    std::string_view name;
    std::vector<Token> args;
};

// Recursive descent over the Lexer: each Parse method consumes its own part of the text, fills
// mesh_ or the frame it is given, and returns false through Fail. A false must be passed straight
// up, as the token position is then no longer at a known place.
class MqoParser {
public:
    explicit MqoParser(std::string_view text) : lexer_(text) {}

    // Good for one call, because the lexer is used up and mesh_ is moved out. The error text is
    // written only on failure, and a partly filled mesh is never handed out.
    std::optional<MeshData> Parse(std::string* error) {
        const bool ok = ParseDocument();
        if (!ok) {
            if (error) *error = error_.empty() ? "damaged model file" : error_;
            return std::nullopt;
        }
        return std::move(mesh_);
    }

private:
    bool Fail(std::string reason) {
        // The first reason wins. Callers may fail again on the way up with a broader text without
        // hiding the more exact one from below.
        if (error_.empty()) error_ = std::move(reason);
        return false;
    }

    bool ExpectWord(std::string_view word) {
        const Token token = lexer_.Next();
        if (token.kind != TokenKind::Word || token.text != word) return Fail("expected '" + std::string(word) + "'");
        return true;
    }
    bool Expect(TokenKind kind, const char* what) {
        if (lexer_.Next().kind != kind) return Fail(std::string("expected ") + what);
        return true;
    }
    bool ReadInt(long long& out, const char* what) {
        const Token token = lexer_.Next();
        if (token.kind != TokenKind::Word || !ParseInt(token.text, out)) return Fail(std::string("bad ") + what);
        return true;
    }
    // A count that is not negative and not larger than the rest of the text
    // could possibly hold (each item takes at least minBytes).
    bool ReadCount(long long& out, const char* what, std::size_t minBytes) {
        if (!ReadInt(out, what)) return false;
        // Dividing the remaining bytes avoids the overflow that multiplying a huge count could
        // bring. With 600 bytes left and minBytes 6, a count of 100 passes and 101 fails. minBytes
        // must not be zero.
        if (out < 0 || static_cast<unsigned long long>(out) > lexer_.RemainingBytes() / minBytes)
            return Fail(std::string("impossible ") + what);
        return true;
    }

    bool ParseDocument() {
        if (!ExpectWord("Metasequoia") || !ExpectWord("Document")) return Fail("not a Metasequoia document");
        if (!ExpectWord("Format") || !ExpectWord("Text") || !ExpectWord("Ver"))
            return Fail("not a Metasequoia text file");
        const Token version = lexer_.Next();
        float versionNumber = 0;
        if (version.kind != TokenKind::Word || !ParseFloat(version.text, versionNumber) || versionNumber >= 2.0f)
            return Fail("unsupported file version");
        for (;;) {
            const Token token = lexer_.Next();
            // Has to come before the End test: an unterminated string also reads as End and would
            // otherwise be reported as a missing Eof.
            if (lexer_.Failed()) return Fail("unterminated string");
            if (token.kind == TokenKind::End) return Fail("missing Eof");
            if (token.kind != TokenKind::Word) return Fail("unexpected symbol at top level");
            // The only way to succeed. Whatever follows this word is not read.
            if (token.text == "Eof") return true;
            if (token.text == "Material") {
                if (!ParseMaterials()) return false;
            } else if (token.text == "Object") {
                if (!ParseObject()) return false;
            } else if (!SkipUnknown()) {
                return false;
            }
        }
    }

    // Skips the arguments of an unknown keyword and, if it opens a chunk,
    // the whole chunk with everything nested in it.
    bool SkipUnknown() {
        // Looks with Peek and takes only what belongs to the keyword, so the next keyword or
        // closing brace is left for the caller.
        for (;;) {
            const TokenKind kind = lexer_.Peek().kind;
            if (kind == TokenKind::OpenBrace) break;
            // An argument that starts with a letter ends the skipping too. The caller then meets
            // it as one more unknown keyword, so in "rgb raw {" the chunk is still skipped, on
            // behalf of raw.
            if (kind == TokenKind::Word && IsKeywordStart()) return true;
            // A closing brace here ends the enclosing object, whose loop must see it; at top level
            // the caller refuses it.
            if (kind == TokenKind::End || kind == TokenKind::CloseBrace) return !lexer_.Failed() || Fail("unterminated string");
            lexer_.Next();
        }
        lexer_.Next();
        // Depth starts at 1 for the brace just taken. Counting instead of recursing means deep
        // nesting costs no stack, and braces inside strings do not count because they arrive as
        // String tokens.
        for (int depth = 1; depth > 0;) {
            const Token token = lexer_.Next();
            if (token.kind == TokenKind::End) return Fail("unbalanced braces");
            if (token.kind == TokenKind::OpenBrace) ++depth;
            if (token.kind == TokenKind::CloseBrace) --depth;
        }
        return true;
    }
    // Numbers start with a digit, sign or point; keywords with a letter.
    bool IsKeywordStart() {
        const std::string_view text = lexer_.Peek().text;
        // Symbols and End have empty text, and front() on an empty view is undefined.
        if (text.empty()) return false;
        const char c = text.front();
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
    }

    bool ReadAttribute(Attribute& attribute) {
        const Token name = lexer_.Next();
        if (name.kind != TokenKind::Word) return Fail("expected an attribute");
        attribute.name = name.text;
        // Callers reuse one Attribute for a whole run, so the arguments of the one before must go
        // first.
        attribute.args.clear();
        if (!Expect(TokenKind::OpenParen, "'('")) return false;
        for (;;) {
            const Token token = lexer_.Next();
            if (token.kind == TokenKind::CloseParen) return true;
            // Only words and strings may stand between the parentheses. A brace, a nested
            // parenthesis or the end of the text fails here, so a lost closing parenthesis cannot
            // swallow the chunks that follow.
            if (token.kind != TokenKind::Word && token.kind != TokenKind::String)
                return Fail("unterminated attribute " + std::string(attribute.name));
            attribute.args.push_back(token);
        }
    }

    bool FloatArgs(const Attribute& attribute, float* out, std::size_t count) {
        // The count must match exactly, and out needs room for that many floats. On a bad number
        // the earlier ones are already written, which does no harm as the whole parse then fails.
        if (attribute.args.size() != count) return Fail("wrong argument count in " + std::string(attribute.name));
        for (std::size_t i = 0; i < count; ++i)
            if (attribute.args[i].kind != TokenKind::Word || !ParseFloat(attribute.args[i].text, out[i]))
                return Fail("bad number in " + std::string(attribute.name));
        return true;
    }

    bool ParseMaterials() {
        long long count = 0;
        if (!ReadCount(count, "material count", 3) || !Expect(TokenKind::OpenBrace, "'{' after Material"))
            return false;
        if (!mesh_.materials.empty()) return Fail("second Material chunk");
        // A quoted name starts each material and the words after it are its attributes, so the
        // next string or the closing brace ends it. The announced count does not steer the loop;
        // it is compared afterwards.
        while (lexer_.Peek().kind == TokenKind::String) {
            MeshMaterial material;
            material.name = std::string(lexer_.Next().text);
            Attribute attribute;
            while (lexer_.Peek().kind == TokenKind::Word) {
                if (!ReadAttribute(attribute) || !ApplyMaterialAttribute(material, attribute)) return false;
            }
            mesh_.materials.push_back(std::move(material));
        }
        if (!Expect(TokenKind::CloseBrace, "'}' after the materials")) return false;
        if (static_cast<long long>(mesh_.materials.size()) != count) return Fail("material count does not match");
        return true;
    }

    bool ApplyMaterialAttribute(MeshMaterial& material, const Attribute& attribute) {
        const std::string_view name = attribute.name;
        if (name == "col") return FloatArgs(attribute, material.colour, 4);
        if (name == "dif") return FloatArgs(attribute, &material.diffuse, 1);
        if (name == "amb") return FloatArgs(attribute, &material.ambient, 1);
        if (name == "emi") return FloatArgs(attribute, &material.emissive, 1);
        if (name == "spc") return FloatArgs(attribute, &material.specular, 1);
        if (name == "power") return FloatArgs(attribute, &material.power, 1);
        if (name == "tex") {
            if (attribute.args.size() != 1 || attribute.args[0].kind != TokenKind::String)
                return Fail("bad texture name");
            material.textureFile = std::string(attribute.args[0].text);
        }
        return true;  // shader, vcol, bump maps and the like do not matter to the game
    }

    bool ParseObject() {
        const Token name = lexer_.Next();
        if (name.kind != TokenKind::String) return Fail("object without a name");
        if (!Expect(TokenKind::OpenBrace, "'{' after Object")) return false;
        MeshFrame frame;
        frame.name = std::string(name.text);
        // A flag of its own, because a face chunk holding only points and lines leaves no
        // triangles to tell that it was read.
        bool facesRead = false;
        for (;;) {
            const Token token = lexer_.Next();
            if (token.kind == TokenKind::CloseBrace) break;
            if (token.kind != TokenKind::Word) return Fail("unexpected symbol in object " + frame.name);
            if (token.text == "visible") {
                long long visible = 0;
                if (!ReadInt(visible, "visible flag")) return false;
                frame.visible = visible != 0;
            } else if (token.text == "vertex") {
                // Faces are checked against the vertices read so far, so the vertices must come
                // first and must not change afterwards.
                if (!frame.vertices.empty() || facesRead) return Fail("vertices out of order in " + frame.name);
                if (!ParseVertices(frame)) return false;
            } else if (token.text == "face") {
                if (facesRead) return Fail("second face chunk in " + frame.name);
                if (!ParseFaces(frame)) return false;
                facesRead = true;
            } else if (!SkipUnknown()) {
                return false;
            }
        }
        mesh_.frames.push_back(std::move(frame));
        return true;
    }

    bool ParseVertices(MeshFrame& frame) {
        long long count = 0;
        if (!ReadCount(count, "vertex count", 6) || !Expect(TokenKind::OpenBrace, "'{' after vertex")) return false;
        frame.vertices.reserve(static_cast<std::size_t>(count));
        while (lexer_.Peek().kind == TokenKind::Word) {
            float xyz[3];
            for (float& value : xyz) {
                const Token token = lexer_.Next();
                if (token.kind != TokenKind::Word || !ParseFloat(token.text, value)) return Fail("bad vertex");
            }
            frame.vertices.push_back({xyz[0], xyz[1], xyz[2]});
            // Checked after each vertex, so a chunk longer than announced stops at the first one
            // too many.
            if (static_cast<long long>(frame.vertices.size()) > count) return Fail("more vertices than counted");
        }
        if (!Expect(TokenKind::CloseBrace, "'}' after the vertices")) return false;
        if (static_cast<long long>(frame.vertices.size()) != count) return Fail("vertex count does not match");
        return true;
    }

    bool ParseFaces(MeshFrame& frame) {
        long long count = 0;
        if (!ReadCount(count, "face count", 8) || !Expect(TokenKind::OpenBrace, "'{' after face")) return false;
        // One triangle per face is only a starting size: a quad adds two and a point none, and the
        // vector grows as needed.
        frame.triangles.reserve(static_cast<std::size_t>(count));
        long long faces = 0;
        while (lexer_.Peek().kind == TokenKind::Word) {
            // Counts faces as the file does, not triangles, since the two numbers differ as soon
            // as a face is not a triangle.
            if (++faces > count) return Fail("more faces than counted");
            if (!ParseFace(frame)) return false;
        }
        if (!Expect(TokenKind::CloseBrace, "'}' after the faces")) return false;
        if (faces != count) return Fail("face count does not match");
        return true;
    }

    bool ParseFace(MeshFrame& frame) {
        long long corners = 0;
        if (!ReadInt(corners, "face size")) return false;
        // Far more corners than any modeller writes means a damaged file.
        if (corners < 1 || corners > 4096) return Fail("impossible face size");
        const auto n = static_cast<std::size_t>(corners);
        std::vector<int> vertex;
        std::vector<float> uv;
        int material = -1;
        Attribute attribute;
        // The attributes of a face end at the first word that does not start with a letter, which
        // is the size of the next face, or at the closing brace.
        while (lexer_.Peek().kind == TokenKind::Word && IsKeywordStart()) {
            if (!ReadAttribute(attribute)) return false;
            if (attribute.name == "V") {
                if (attribute.args.size() != n) return Fail("face corner count does not match");
                vertex.resize(n);
                for (std::size_t i = 0; i < n; ++i) {
                    long long index = -1;
                    if (attribute.args[i].kind != TokenKind::Word || !ParseInt(attribute.args[i].text, index) ||
                        index < 0 || index >= static_cast<long long>(frame.vertices.size()))
                        return Fail("face vertex out of range");
                    vertex[i] = static_cast<int>(index);
                }
            } else if (attribute.name == "M") {
                long long index = 0;
                // -1 means no material, the same as leaving M out. With two materials -1, 0 and 1
                // pass and 2 fails. The list is the one read so far, so Material has to come
                // before the objects that use it.
                if (attribute.args.size() != 1 || attribute.args[0].kind != TokenKind::Word ||
                    !ParseInt(attribute.args[0].text, index) || index < -1 ||
                    index >= static_cast<long long>(mesh_.materials.size()))
                    return Fail("face material out of range");
                material = static_cast<int>(index);
            } else if (attribute.name == "UV") {
                // Two floats per corner: corner i has its pair at 2 * i and 2 * i + 1. A quad
                // therefore needs exactly 8 numbers.
                uv.resize(2 * n);
                if (!FloatArgs(attribute, uv.data(), 2 * n)) return false;
            }
        }
        // n is at least 1, so an empty list can only mean that V was absent. Points and lines are
        // held to this too, before they are dropped.
        if (vertex.empty()) return Fail("face without vertices");
        if (n < 3) return true;  // points and lines have no surface
        // Copies corner i of the face into one slot of a triangle. Without a UV attribute the
        // coordinates stay as MeshTriangle starts them.
        auto corner = [&](MeshTriangle& triangle, int slot, std::size_t i) {
            triangle.vertex[slot] = vertex[i];
            if (!uv.empty()) {
                triangle.uv[slot][0] = uv[2 * i];
                triangle.uv[slot][1] = uv[2 * i + 1];
            }
        };
        // A fan from the first corner: a quad becomes (0 1 2)(0 2 3).
        for (std::size_t i = 1; i + 1 < n; ++i) {
            // A face of n corners gives n - 2 triangles, each keeping the corner order of the
            // face. Five corners run i from 1 to 3: (0 1 2)(0 2 3)(0 3 4).
            MeshTriangle triangle;
            triangle.material = material;
            corner(triangle, 0, 0);
            corner(triangle, 1, i);
            corner(triangle, 2, i + 1);
            frame.triangles.push_back(triangle);
        }
        return true;
    }

    Lexer lexer_;
    MeshData mesh_;
    std::string error_;
};

}  // namespace

// Each call gets a fresh parser, so nothing carries over between files. The text has to stay alive
// only during the call, and error may be null.
std::optional<MeshData> ParseMqo(std::string_view text, std::string* error) {
    return MqoParser(text).Parse(error);
}
