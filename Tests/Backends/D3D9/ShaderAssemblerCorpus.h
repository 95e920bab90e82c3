#pragma once

#include <cstdint>
#include <vector>

// Assembly texts of the kinds the engine writes, with what an assembler must
// answer: accepted or refused, and for some "ps_1_1" texts the tokens worked
// out by hand. The Windows build holds the platform's assembler to the same
// table.
struct ShaderAssemblerCase
{
    const char* text;
    bool accepted;
    // Empty where the tokens are not pinned here.
    std::vector<uint32_t> tokens;
};

inline const std::vector<ShaderAssemblerCase>& GetShaderAssemblerCorpus()
{
    static const std::vector<ShaderAssemblerCase> s_Corpus = {
        // One stage modulating the texture by the vertex colour.
        {"ps_1_1\ntex t0\nmul r0.rgb, t0, v0\n+mul r0.a, t0, v0\n",
         true,
         {0xFFFF0101u, 0x00000042u, 0xB00F0000u, 0x00000005u, 0x80070000u, 0xB0E40000u, 0x90E40000u, 0x40000005u,
          0x80080000u, 0xB0E40000u, 0x90E40000u, 0x0000FFFFu}},
        // Shift, saturation, complement and signed scaling.
        {"ps_1_1\ntex t0\nmul_x2_sat r0.rgb, 1-c0, t0_bx2\n",
         true,
         {0xFFFF0101u, 0x00000042u, 0xB00F0000u, 0x00000005u, 0x81170000u, 0xA6E40000u, 0xB4E40000u, 0x0000FFFFu}},
        {"ps_1_1\ndef c0, 1, 0.5, 0, -1\nmov r0, c0\n",
         true,
         {0xFFFF0101u, 0x00000051u, 0xA00F0000u, 0x3F800000u, 0x3F000000u, 0x00000000u, 0xBF800000u, 0x00000001u,
          0x800F0000u, 0xA0E40000u, 0x0000FFFFu}},
        {"ps_1_1\ntex t0\ntex t1\nmov_sat r1.rgb, c1\nmul r0.rgb, t0, v0\n+mul r0.a, t0, v0\n"
         "lrp r0.rgb, t1.a, 1-r1, r0\n+add r0.a, r0, t1_bias\nadd r0.rgb, r0, v1\n",
         true,
         {}},
        {"ps_1_1\n// a comment line\ntex t3   ; and one after an instruction\nmad_x4 r0, t3, c7, -v1\n", true, {}},
        {"ps_1_1\nmov r2, v0\n", false, {}},
        {"ps_1_1\nmov r0, t4\n", false, {}},
        {"ps_1_1\nmov r0, c8\n", false, {}},
        {"ps_1_1\nmov r0, v0, v1\n", false, {}},
        {"ps_1_1\nmov r0\n", false, {}},
        {"ps_1_1\nfrob r0, v0\n", false, {}},
        {"ps_1_1\nmov r0, q0\n", false, {}},
        {"mov r0, v0\n", false, {}},
        {"ps_4_0\nmov r0, v0\n", false, {}},
        // The grammar of the other versions the engine writes.
        {"vs_1_1\ndcl_position v0\ndcl_texcoord0 v1\ndp4 oPos.x, v0, c0\ndp4 oPos.y, v0, c1\n"
         "dp4 oPos.z, v0, c2\ndp4 oPos.w, v0, c3\nmov oT0, v1\nmov oD0, c4\n",
         true,
         {}},
        {"vs_2_0\ndcl_position v0\ndcl_blendindices v1\nmova a0.x, v1.x\nm4x4 oPos, v0, c[a0.x + 4]\n", true, {}},
        {"vs_3_0\ndcl_position v0\ndcl_position o0\ndcl_texcoord0 o1\nm4x4 o0, v0, c0\nmov o1.xy, v0\n", true, {}},
        {"ps_2_0\ndcl t0.xy\ndcl_2d s0\ntexld r0, t0, s0\nmul r0, r0, c0\nmov oC0, r0\n", true, {}},
        {"ps_3_0\ndcl_texcoord0 v0.xy\ndcl_2d s0\ndef c1, 0.5, 0.5, 0.5, 1\ntexld r0, v0, s0\n"
         "mad_sat r0, r0, c0, c1\nmov oC0, r0\n",
         true,
         {}},
        {"vs_2_0\nmov oPos, x0\n", false, {}},
        {"vs_1_1\nmov r0, v0\nmov oPos r0\n", false, {}},
        {"ps_3_0\nmov oC0, r0,\n", false, {}},
        {"vs_2_0\nfrob r0, v0\n", false, {}},
    };
    return s_Corpus;
}
