namespace KorvaEngine
{
    public partial class Transform
    {
        const float kDegreesToRadians = 0.017453292f;

        // Turns the transform about an axis of its own by an angle in degrees.
        public void Rotate(Vector3 axis, float angle)
        {
            RotateAroundLocal(axis, angle * kDegreesToRadians);
        }

        // Looks at a point, keeping the world's up direction up.
        public void LookAt(Vector3 worldPosition)
        {
            LookAt(worldPosition, Vector3.up);
        }

        public void LookAt(Transform target)
        {
            LookAt(target.position, Vector3.up);
        }
    }
}
