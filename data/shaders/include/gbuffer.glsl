// Encoding of the deferred buffer, shared by the passes that write it
// (geometry, skybox) and the one that reads it (shading).
//   0 albedo:   linear RGB (floating point, may exceed 1 for the sky)
//   1 normal:   world normal * 0.5 + 0.5, alpha 1 where a surface was drawn
//   2 position: world position
//   3 material: r = gloss (high nibble) and specular multiplier (low nibble),
//               gba = emitted colour

const float EMISSION_GAIN = 4.0;

float packMaterial(float exponent, float specularMultiplier)
{
    float gloss = clamp(floor(log2(max(exponent, 1.0)) + 0.5), 0.0, 15.0);
    float strength = clamp(floor(specularMultiplier * 4.0 + 0.5), 0.0, 15.0);
    return (gloss * 16.0 + strength) / 255.0;
}

void unpackMaterial(float code, out float exponent, out float specularMultiplier)
{
    float v = floor(code * 255.0 + 0.5);
    float gloss = floor(v / 16.0);
    exponent = exp2(gloss);
    specularMultiplier = (v - gloss * 16.0) / 4.0;
}
