// Colour grading through the lookup volume "colorLUT", shared by the shading
// pass and the background it leaves unlit.

uniform sampler3D colorLUT;

// The lookup is authored for display values: grade the colour tone-compressed
// and gamma-encoded, then undo both, so HDR values survive for the bloom.
vec3 grade(vec3 color)
{
    vec3 t = pow(color / (1.0 + color), vec3(1.0 / 2.2));
    const float size = 32.0;
    vec3 coord = t * ((size - 1.0) / size) + 0.5 / size;
    vec3 y = min(pow(texture(colorLUT, coord).rgb, vec3(2.2)), vec3(0.995));
    return y / (1.0 - y);
}
